#include "cmd/clients_filter.h"
#include "cmd/commands.h"
#include "cmd/device_command.h"
#include "cmd/listing.h"
#include "cmd/table_flags.h"

namespace cmd {

std::unique_ptr<cli::Command> NewClientsCommand(Program& program) {
  auto command = std::make_unique<cli::Command>("clients", "Display client devices");
  Options& options = program.options;
  command->AddFlag("fixed", "f", cli::BoolValue(&options.fixedOnly),
                   "Only show clients with fixed ip");
  command->AddFlag("dynamic", "d", cli::BoolValue(&options.dynamicOnly),
                   "Only show clients without fixed ip");
  AddTableFlags(*command, program, options.clientsOutput);
  command->run = [&program](cli::Command&, const cli::Args&) {
    const Options& options = program.options;
    return RunListing(program, Listing{"user", "fixed_ip", options.clientsOutput},
                      ClientsFilter(options.fixedOnly, options.dynamicOnly));
  };
  TalksToDevice(*command, program);
  return command;
}

}  // namespace cmd
