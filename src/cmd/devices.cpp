#include "cmd/commands.h"
#include "cmd/not_built.h"
#include "cmd/table_flags.h"

namespace cmd {

std::unique_ptr<cli::Command> NewDevicesCommand(Program& program) {
  auto command = std::make_unique<cli::Command>("devices", "Display UniFi devices");
  AddTableFlags(*command, program, program.options.devicesOutput);
  command->run = NotBuiltYet("devices");
  return command;
}

}  // namespace cmd
