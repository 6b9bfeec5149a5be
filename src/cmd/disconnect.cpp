/*
 * Ends one kept connection, found by the name of the resolved login, or all of them with --all,
 * and tells the user the outcome. Having nothing to end is reported as a message, not as an error.
 */
#include "cmd/commands.h"
#include "cmd/connection.h"
#include "cmd/manual.h"
#include "keep/kept.h"

namespace cmd {
namespace {

Status EndAll() {
  Result<std::vector<keep::KeptConnection>> ended = keep::EndAllKept();
  if (!ended.ok()) return ended.status();
  if (ended.value().empty()) return Tell("No kept connections");
  // The connections have ended by now; a failed write only cuts the reports short and becomes the
  // result.
  for (const keep::KeptConnection& kept : ended.value()) {
    if (Status said = Tell("Ended the kept connection to " + kept.target); !said.ok()) return said;
  }
  return Status::Ok();
}

Status RunDisconnect(Program& program, bool all) {
  // Returns before a login is resolved, so --all works even when DeviceLogin would fail.
  if (all) return EndAll();
  Result<ssh::Login> resolved = DeviceLogin(program);
  if (!resolved.ok()) return resolved.status();
  const std::string login = resolved.value().Name();
  Result<std::optional<keep::KeptConnection>> ended = keep::EndKept(login);
  if (!ended.ok()) return ended.status();
  if (!ended.value()) return Tell("No kept connection to " + login);
  return Tell("Ended the kept connection to " + login);
}

}  // namespace

std::unique_ptr<cli::Command> NewDisconnectCommand(Program& program) {
  auto command = std::make_unique<cli::Command>("disconnect", "End the kept connection");
  command->manual = DisconnectManual();
  auto all = std::make_shared<bool>(false);
  command->AddFlag("all", "", cli::BoolValue(all.get()), "End every kept connection");
  command->run = [&program, all](cli::Command&, const cli::Args&) {
    return RunDisconnect(program, *all);
  };
  return command;
}

}  // namespace cmd
