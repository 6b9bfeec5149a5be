// One invocation: resolve the command, parse its flags, show help or the
// version, or run the command between the root's pre-run and post-run steps.
#pragma once

#include "cli/command.h"
#include "cli/console.h"

namespace cli {

// Runs the command line args (without the program's own name) against the
// tree under root and returns the process exit status: 0 on success,
// otherwise the failure's own (see base/exit_status.h).
int Execute(Command& root, const Args& args, Console& console);

}  // namespace cli
