// The SSH client's questions, put to the person at the terminal.
#pragma once

#include <memory>

#include "ssh/prompter.h"

namespace cmd {

// A prompter that asks on the terminal when standard input and standard
// error are terminals; null otherwise, so that nothing ever waits for an
// answer in a pipe, a cron job or CI.
std::shared_ptr<ssh::Prompter> TerminalPrompterIfInteractive();

}  // namespace cmd
