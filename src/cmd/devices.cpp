#include "cmd/commands.h"
#include "cmd/device_command.h"
#include "cmd/listing.h"
#include "cmd/manual.h"
#include "cmd/table_flags.h"

namespace cmd {

std::unique_ptr<cli::Command> NewDevicesCommand(Program& program) {
  auto command = std::make_unique<cli::Command>("devices", "Display UniFi devices");
  command->manual = DevicesManual();
  // Owned by the handler, which lives as long as the command and its flags.
  auto options = std::make_shared<TableOptions>();
  AddTableFlags(*command, *options);
  command->run = [&program, options](cli::Command&, const cli::Args&) {
    return RunListing(program, Listing{"device", "ip"}, *options, db::BsonDocument());
  };
  TalksToDevice(*command, program);
  return command;
}

}  // namespace cmd
