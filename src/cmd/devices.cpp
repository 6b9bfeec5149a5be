#include "cmd/commands.h"
#include "cmd/device_command.h"
#include "cmd/listing.h"
#include "cmd/listing_flags.h"
#include "cmd/manual.h"

namespace cmd {

std::unique_ptr<cli::Command> NewDevicesCommand(Program& program) {
  auto command = std::make_unique<cli::Command>("devices", "Display UniFi devices");
  command->manual = DevicesManual();
  // Owned by the handler, which lives as long as the command and its flags.
  auto options = std::make_shared<ListingOptions>();
  AddListingFlags(*command, *options, DeviceFields(), "devices", program);
  command->run = [&program, options](cli::Command&, const cli::Args&) {
    return RunListing(program, Listing{"device", "ip", DeviceFields()}, *options,
                      db::BsonDocument());
  };
  TalksToDevice(*command, program);
  return command;
}

}  // namespace cmd
