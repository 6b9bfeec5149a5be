// The program's commands; each builder returns a command bound to the
// program's option variables.
#pragma once

#include <memory>

#include "cli/command.h"
#include "cmd/program.h"

namespace cmd {

// The root command with every command of the program attached.
std::unique_ptr<cli::Command> NewRootCommand(Program& program);

std::unique_ptr<cli::Command> NewClientsCommand(Program& program);
std::unique_ptr<cli::Command> NewConnectCommand(Program& program);
std::unique_ptr<cli::Command> NewDevicesCommand(Program& program);
std::unique_ptr<cli::Command> NewDisconnectCommand(Program& program);
std::unique_ptr<cli::Command> NewDocsCommand(Program& program);
std::unique_ptr<cli::Command> NewDumpCommand(Program& program);
std::unique_ptr<cli::Command> NewGenerateFigSpecCommand(Program& program);
std::unique_ptr<cli::Command> NewListCommand(Program& program);
std::unique_ptr<cli::Command> NewPingCommand(Program& program);

}  // namespace cmd
