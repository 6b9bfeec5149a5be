// The flags that every table-printing command shares: --output, --style
// and --render.
#pragma once

#include <string>

#include "cli/command.h"
#include "cmd/program.h"

namespace cmd {

void AddTableFlags(cli::Command& command, Program& program, std::string& outputPath);

}  // namespace cmd
