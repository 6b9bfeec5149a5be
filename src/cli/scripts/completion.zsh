#compdef _@NAME@ @NAME@

# zsh completion for @NAME@
#
# Asks "@NAME@ @REQUEST@" for the candidates of the word under the cursor.
# Set BASH_COMP_DEBUG_FILE to a file name to follow what happens.

__@FUNC@_debug() {
    if [[ -n ${BASH_COMP_DEBUG_FILE-} ]]; then
        print -r -- "$*" >> "$BASH_COMP_DEBUG_FILE"
    fi
}

_@NAME@() {
    local -a request candidates described
    local output directive line program
    __@FUNC@_debug "======== completion of: ${words[1,CURRENT]} (cursor word: '${words[CURRENT]}')"

    program=${words[1]}
    program=${~program}
    request=("$program" @REQUEST@ "${(@)words[2,CURRENT]}")
    __@FUNC@_debug "asking: ${request[*]}"
    output=$("${request[@]}" 2>/dev/null)

    directive=0
    if [[ $output == *:* ]]; then
        directive=${output##*:}
        output=${output%:*}
    fi
    [[ $directive == <-> ]] || directive=0
    __@FUNC@_debug "directive: $directive"

    for line in "${(@f)output}"; do
        [[ -n $line ]] && candidates+=("$line")
    done
    __@FUNC@_debug "candidates: ${candidates[*]}"

    if (( directive & @DIRECTIVE_ERROR@ )); then
        __@FUNC@_debug "the program reported an error; offering nothing"
        return 1
    fi
    # A flag's value after "=" ("--render=cs"): the candidates (and file
    # names) complete what follows the "=".
    [[ ${words[CURRENT]} == -*=* ]] && compset -P 1 '*='
    if (( directive & @DIRECTIVE_FILTER_FILE_EXT@ )); then
        local extension
        local -a globs
        for extension in "${candidates[@]}"; do globs+=("*.$extension"); done
        _files -g "(${(j:|:)globs})"
        return
    fi
    if (( directive & @DIRECTIVE_FILTER_DIRS@ )); then
        if (( ${#candidates} == 1 )); then
            _files -/ -W "${candidates[1]}"
        else
            _files -/
        fi
        return
    fi

    local -a suffix
    (( directive & @DIRECTIVE_NO_SPACE@ )) && suffix=(-S '')
    local value description
    for line in "${candidates[@]}"; do
        value=${line%%$'\t'*}
        value=${value//:/\\:}
        if [[ $line == *$'\t'* ]]; then
            description=${line#*$'\t'}
            described+=("$value:$description")
        else
            described+=("$value")
        fi
    done
    if (( ${#described} > 0 )); then
        _describe -t @FUNC@-candidates '@NAME@' described "${suffix[@]}" && return 0
    fi
    if (( directive & @DIRECTIVE_NO_FILE_COMP@ )); then
        return 1
    fi
    _files
}

if [[ ${funcstack[1]-} == _@NAME@ ]]; then
    _@NAME@ "$@"
else
    compdef _@NAME@ @NAME@
fi
