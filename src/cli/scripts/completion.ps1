# powershell completion for @NAME@
#
# Asks "@NAME@ @REQUEST@" for the candidates of the word under the cursor.
# Set BASH_COMP_DEBUG_FILE to a file name to follow what happens.

function __@FUNC@_debug {
    if ($env:BASH_COMP_DEBUG_FILE) {
        "$args" | Out-File -Append -FilePath "$env:BASH_COMP_DEBUG_FILE"
    }
}

Register-ArgumentCompleter -CommandName '@NAME@' -ScriptBlock {
    param($WordToComplete, $CommandAst, $CursorPosition)

    # The words typed up to the cursor; an empty word when the cursor
    # follows a blank.
    $line = "$CommandAst"
    if ($line.Length -gt $CursorPosition) { $line = $line.Substring(0, $CursorPosition) }
    __@FUNC@_debug "======== completion of: $line (cursor word: '$WordToComplete')"
    $elements = @($CommandAst.CommandElements | Where-Object {
        $_.Extent.StartOffset -lt $CursorPosition })
    $program = $elements[0].Extent.Text
    $words = @($elements | Select-Object -Skip 1 | ForEach-Object { $_.Extent.Text })
    if ($WordToComplete -eq '') { $words += '' }
    elseif ($words.Count -gt 0) { $words[-1] = $WordToComplete }

    __@FUNC@_debug "asking: $program @REQUEST@ $words"
    $output = @(& $program @REQUEST@ @words 2>$null)
    $directive = 0
    if ($output.Count -gt 0 -and $output[-1] -match ':(\d+)$') {
        $directive = [int]$Matches[1]
        $output = @($output | Select-Object -SkipLast 1)
    }
    __@FUNC@_debug "directive: $directive"
    __@FUNC@_debug "candidates: $output"

    if (($directive -band @DIRECTIVE_ERROR@) -ne 0) {
        __@FUNC@_debug "the program reported an error; offering nothing"
        return
    }
    # A flag's value after "=" ("--render=cs"): the candidates are matched
    # with what follows the "=", and each goes back behind the flag.
    $prefix = ''
    $typed = $WordToComplete
    $equals = $WordToComplete.IndexOf('=')
    if ($WordToComplete.StartsWith('-') -and $equals -gt 0) {
        $prefix = $WordToComplete.Substring(0, $equals + 1)
        $typed = $WordToComplete.Substring($equals + 1)
    }
    $candidates = @($output | Where-Object { $_ -ne '' } | ForEach-Object {
        $value, $description = $_ -split "`t", 2
        if (-not $description) { $description = ' ' }
        [pscustomobject]@{ Value = $value; Description = $description }
    } | Where-Object { $_.Value -like "$typed*" })

    if (($directive -band @DIRECTIVE_FILTER_FILE_EXT@) -ne 0 -or
        ($directive -band @DIRECTIVE_FILTER_DIRS@) -ne 0) {
        # Let PowerShell complete paths itself.
        return
    }
    if ($candidates.Count -eq 0) {
        if (($directive -band @DIRECTIVE_NO_FILE_COMP@) -ne 0) {
            # An empty result would make PowerShell offer file names.
            return [System.Management.Automation.CompletionResult]::new(
                "$WordToComplete", "$WordToComplete", 'ParameterValue', ' ')
        }
        return
    }
    $space = if (($directive -band @DIRECTIVE_NO_SPACE@) -ne 0) { '' } else { ' ' }
    foreach ($candidate in $candidates) {
        $text = $candidate.Value
        if ($text -match '[\s`$''"(){};,&|@]') { $text = "'" + ($text -replace "'", "''") + "'" }
        [System.Management.Automation.CompletionResult]::new(
            "$prefix$text$space", $candidate.Value, 'ParameterValue', $candidate.Description)
    }
}
