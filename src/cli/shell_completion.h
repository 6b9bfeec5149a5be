// Shell completion: the scripts that register completion of the program in
// a shell, and the answers to the completion requests they send back.
#pragma once

#include "base/status.h"
#include "cli/command.h"

namespace cli {

enum class Shell { Bash, Zsh, Fish, PowerShell };

// Writes the completion script for the program of command's tree.
Status WriteCompletionScript(Command& command, Shell shell, bool withDescriptions);

// The run handler of the completion request command: prints the candidates
// for the last of args and the directive.
Status AnswerCompletionRequest(Command& request, const Args& args);

}  // namespace cli
