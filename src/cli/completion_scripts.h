// The completion script templates of the four shells, embedded at build
// time from src/cli/scripts. Placeholders: @NAME@ (the program), @FUNC@ (the
// program as an identifier), @REQUEST@ (the request command) and
// @DIRECTIVE_...@ (the directive bits).
#pragma once

namespace cli {

extern const char* const kBashScript;
extern const char* const kZshScript;
extern const char* const kFishScript;
extern const char* const kPowerShellScript;

}  // namespace cli
