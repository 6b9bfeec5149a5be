/*
 * Builds the clients command: its flags write into a shared options object, which the handler
 * reads at run time to choose the query filter and run the listing.
 */
#include "cmd/clients_filter.h"
#include "cmd/commands.h"
#include "cmd/device_command.h"
#include "cmd/listing.h"
#include "cmd/listing_flags.h"
#include "cmd/manual.h"

namespace cmd {
namespace {

struct ClientsOptions {
  bool fixedOnly = false;    // --fixed
  bool dynamicOnly = false;  // --dynamic
  ListingOptions listing;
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
  AddListingFlags(*command, options->listing, ClientFields(), "clients", program);
  // program is captured by reference and must outlive the command.
  command->run = [&program, options](cli::Command&, const cli::Args&) {
    return RunListing(program, Listing{"user", "fixed_ip", ClientFields()}, options->listing,
                      ClientsFilter(options->fixedOnly, options->dynamicOnly));
  };
  // This comes after run is set, because TalksToDevice moves the present handler into its wrapper;
  // a handler assigned later would replace that wrapper.
  TalksToDevice(*command, program);
  return command;
}

}  // namespace cmd
