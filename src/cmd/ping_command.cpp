#include "cmd/commands.h"
#include "cmd/not_built.h"

namespace cmd {

std::unique_ptr<cli::Command> NewPingCommand(Program&) {
  auto command = std::make_unique<cli::Command>("ping", "Ping the database");
  command->run = NotBuiltYet("ping");
  return command;
}

}  // namespace cmd
