# fish completion for @NAME@
#
# Asks "@NAME@ @REQUEST@" for the candidates of the token under the cursor.
# Set BASH_COMP_DEBUG_FILE to a file name to follow what happens.

function __@FUNC@_debug
    if set -q BASH_COMP_DEBUG_FILE; and test -n "$BASH_COMP_DEBUG_FILE"
        echo "$argv" >> $BASH_COMP_DEBUG_FILE
    end
end

function __@FUNC@_complete
    set -l tokens (commandline -opc)
    set -l current (commandline -ct)
    __@FUNC@_debug "======== completion of: $tokens (cursor token: '$current')"
    set -l program $tokens[1]
    set -l output ($program @REQUEST@ $tokens[2..-1] "$current" 2>/dev/null)

    set -l directive 0
    if test (count $output) -gt 0
        set -l last $output[-1]
        if string match -q -- '*:*' $last
            set directive (string split -r -m1 -- ':' $last)[2]
            set -e output[-1]
        end
    end
    string match -qr -- '^[0-9]+$' $directive; or set directive 0
    __@FUNC@_debug "directive: $directive"
    __@FUNC@_debug "candidates: $output"

    if test (math "bitand($directive, @DIRECTIVE_ERROR@)") -ne 0
        __@FUNC@_debug "the program reported an error; offering nothing"
        return
    end
    if test (math "bitand($directive, @DIRECTIVE_FILTER_FILE_EXT@)") -ne 0
        for path in (__fish_complete_path "$current")
            for extension in $output
                if string match -q -- "*.$extension" $path; or string match -q -- '*/' $path
                    echo $path
                    break
                end
            end
        end
        return
    end
    if test (math "bitand($directive, @DIRECTIVE_FILTER_DIRS@)") -ne 0
        if test (count $output) -eq 1
            __fish_complete_directories "$output[1]/$current"
        else
            __fish_complete_directories "$current"
        end
        return
    end

    # A flag's value after "=" ("--render=cs"): fish completes the whole
    # token, so each candidate (and file name) goes back behind the flag.
    set -l prefix (string match -r -- '^-[^=]*=' "$current")
    set -l typed (string sub -s (math (string length -- "$prefix") + 1) -- "$current")
    set -l offered 0
    for line in $output
        test -n "$line"; or continue
        set offered 1
        echo "$prefix$line"
    end
    if test $offered -eq 0; and test (math "bitand($directive, @DIRECTIVE_NO_FILE_COMP@)") -eq 0
        for path in (__fish_complete_path "$typed")
            echo "$prefix$path"
        end
    end
end

complete -c @NAME@ -e
complete -c @NAME@ -f -a '(__@FUNC@_complete)'
