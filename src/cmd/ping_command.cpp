/*
 * Builds the ping command around the RunPing handler.
 */
#include "cmd/commands.h"
#include "cmd/device_command.h"
#include "cmd/manual.h"
#include "cmd/ping.h"

namespace cmd {

std::unique_ptr<cli::Command> NewPingCommand(Program& program) {
  auto command = std::make_unique<cli::Command>("ping", "Ping the database");
  command->manual = PingManual();
  // The handler keeps a reference to program, so program must outlive the returned command.
  command->run = [&program](cli::Command&, const cli::Args&) { return RunPing(program); };
  TalksToDevice(*command, program);
  return command;
}

}  // namespace cmd
