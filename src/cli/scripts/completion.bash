# bash completion for @NAME@
#
# Asks "@NAME@ @REQUEST@" for the candidates of the word under the cursor.
# Set BASH_COMP_DEBUG_FILE to a file name to follow what happens.

__@FUNC@_debug() {
    if [[ -n ${BASH_COMP_DEBUG_FILE-} ]]; then
        printf '%s\n' "$*" >> "$BASH_COMP_DEBUG_FILE"
    fi
}

# The words up to the cursor as the command line has them, into words,
# cword and cur, for a bash without the bash-completion package: bash itself
# splits "--render=csv" into "--render", "=" and "csv" (COMP_WORDBREAKS), so
# pieces that the line shows with no blank between them are joined again.
__@FUNC@_line_words() {
    local line=${COMP_LINE:0:COMP_POINT} rest piece i
    words=()
    for (( i = 0; i <= COMP_CWORD; i++ )); do
        piece=${COMP_WORDS[i]}
        rest=${line#"${line%%[![:space:]]*}"}
        if (( i > 0 )) && [[ $rest == "$line" ]]; then
            words[-1]+=$piece
        else
            words+=("$piece")
        fi
        line=${rest#"$piece"}
    done
    cword=$(( ${#words[@]} - 1 ))
    cur=${words[cword]}
}

# Adds the candidates that start with the current word, each behind prefix;
# with more than one, shows each description next to its value.
__@FUNC@_offer() {
    local cur=$1 prefix=$2; shift 2
    local -a matches=()
    local line width=0
    for line in "$@"; do
        [[ ${line%%$'\t'*} == "$cur"* ]] || continue
        matches+=("$prefix$line")
        local value=$prefix${line%%$'\t'*}
        (( ${#value} > width )) && width=${#value}
    done
    if (( ${#matches[@]} == 1 )); then
        COMPREPLY=("${matches[0]%%$'\t'*}")
        return
    fi
    local columns=${COLUMNS:-80}
    for line in "${matches[@]}"; do
        local value=${line%%$'\t'*}
        if [[ $line == *$'\t'* ]]; then
            local shown
            printf -v shown '%-*s  (%s)' "$width" "$value" "${line#*$'\t'}"
            if (( ${#shown} > columns - 1 )); then
                shown="${shown:0:columns-4}...)"
            fi
            COMPREPLY+=("$shown")
        else
            COMPREPLY+=("$value")
        fi
    done
}

__start_@NAME@() {
    local cur prev words cword
    COMPREPLY=()
    if declare -F _get_comp_words_by_ref >/dev/null 2>&1; then
        _get_comp_words_by_ref -n "=:" cur prev words cword
    else
        __@FUNC@_line_words
    fi
    __@FUNC@_debug "======== completion of: ${words[*]:0:cword+1} (cursor word: '$cur')"

    local program=${words[0]}
    program=${program/#\~/$HOME}
    local -a request=("$program" @REQUEST@ "${words[@]:1:cword}")
    __@FUNC@_debug "asking: ${request[*]}"

    local output
    output=$("${request[@]}" 2>/dev/null)
    local directive=0
    if [[ $output == *:* ]]; then
        directive=${output##*:}
        output=${output%:*}
    fi
    [[ $directive =~ ^[0-9]+$ ]] || directive=0
    __@FUNC@_debug "directive: $directive"

    local -a candidates=()
    local line
    while IFS='' read -r line; do
        [[ -n $line ]] && candidates+=("$line")
    done <<< "$output"
    __@FUNC@_debug "candidates: ${candidates[*]}"

    if (( directive & @DIRECTIVE_ERROR@ )); then
        __@FUNC@_debug "the program reported an error; offering nothing"
        return
    fi
    local has_compopt=0
    [[ $(type -t compopt) == builtin ]] && has_compopt=1
    if (( directive & @DIRECTIVE_NO_SPACE@ )) && (( has_compopt )); then
        compopt -o nospace 2>/dev/null
    fi
    if (( directive & @DIRECTIVE_NO_FILE_COMP@ )) && (( has_compopt )); then
        compopt +o default 2>/dev/null
    fi

    if (( directive & @DIRECTIVE_FILTER_FILE_EXT@ )); then
        local extension file
        for extension in "${candidates[@]}"; do
            while IFS='' read -r file; do COMPREPLY+=("$file"); done < <(
                compgen -f -X "!*.$extension" -- "$cur")
        done
        while IFS='' read -r file; do COMPREPLY+=("$file"); done < <(compgen -d -- "$cur")
        (( has_compopt )) && compopt -o filenames 2>/dev/null
        return
    fi
    if (( directive & @DIRECTIVE_FILTER_DIRS@ )); then
        local dir
        if (( ${#candidates[@]} == 1 )); then
            while IFS='' read -r dir; do COMPREPLY+=("$dir"); done < <(
                cd -- "${candidates[0]}" 2>/dev/null && compgen -d -- "$cur")
        else
            while IFS='' read -r dir; do COMPREPLY+=("$dir"); done < <(compgen -d -- "$cur")
        fi
        (( has_compopt )) && compopt -o filenames 2>/dev/null
        return
    fi

    # A flag's value after "=" ("--render=cs"): the candidates are values
    # alone, and bash completes what follows the "=", a word break, unless
    # "=" was taken out of COMP_WORDBREAKS.
    local typed=$cur prefix=
    if [[ $cur == -*=* ]]; then
        typed=${cur#*=}
        [[ $COMP_WORDBREAKS == *=* ]] || prefix=${cur%%=*}=
    fi
    __@FUNC@_offer "$typed" "$prefix" "${candidates[@]}"
    # No candidates and no ban on file names: "-o default" falls back to them.
}

if [[ $(type -t compopt) == builtin ]]; then
    complete -o default -F __start_@NAME@ @NAME@
else
    complete -o default -o nospace -F __start_@NAME@ @NAME@
fi
