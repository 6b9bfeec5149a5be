#include "cmd/clients_filter.h"
#include "cmd/commands.h"
#include "cmd/device_command.h"
#include "cmd/listing.h"
#include "cmd/manual.h"
#include "cmd/table_flags.h"

namespace cmd {
namespace {

struct ClientsOptions {
  bool fixedOnly = false;    // --fixed
  bool dynamicOnly = false;  // --dynamic
  TableOptions table;
};

}  // namespace

std::unique_ptr<cli::Command> NewClientsCommand(Program& program) {
  auto command = std::make_unique<cli::Command>("clients", "Display client devices");
  command->manual = ClientsManual();
  // Owned by the handler, which lives as long as the command and its flags.
  auto options = std::make_shared<ClientsOptions>();
  command->AddFlag("fixed", "f", cli::BoolValue(&options->fixedOnly),
                   "Only show clients with fixed ip");
  command->AddFlag("dynamic", "d", cli::BoolValue(&options->dynamicOnly),
                   "Only show clients without fixed ip");
  AddTableFlags(*command, options->table);
  command->run = [&program, options](cli::Command&, const cli::Args&) {
    return RunListing(program, Listing{"user", "fixed_ip"}, options->table,
                      ClientsFilter(options->fixedOnly, options->dynamicOnly));
  };
  TalksToDevice(*command, program);
  return command;
}

}  // namespace cmd
