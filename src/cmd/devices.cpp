#include "cmd/commands.h"
#include "cmd/device_command.h"
#include "cmd/listing.h"
#include "cmd/table_flags.h"

namespace cmd {

std::unique_ptr<cli::Command> NewDevicesCommand(Program& program) {
  auto command = std::make_unique<cli::Command>("devices", "Display UniFi devices");
  AddTableFlags(*command, program, program.options.devicesOutput);
  command->run = [&program](cli::Command&, const cli::Args&) {
    return RunListing(program, Listing{"device", "ip", program.options.devicesOutput},
                      db::BsonDocument());
  };
  TalksToDevice(*command, program);
  return command;
}

}  // namespace cmd
