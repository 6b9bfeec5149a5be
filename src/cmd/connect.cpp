#include <chrono>

#include "base/duration.h"
#include "cmd/commands.h"
#include "cmd/connection.h"
#include "cmd/device_command.h"
#include "cmd/manual.h"

namespace cmd {
namespace {

constexpr std::chrono::seconds kDefaultKeep = std::chrono::minutes(10);

// "for 10m after its last use", or "until lanscry disconnect".
std::string HowLong(std::chrono::seconds keepFor) {
  if (keepFor.count() == 0) return "until lanscry disconnect";
  return "for " + FormatDuration(keepFor) + " after its last use";
}

Status RunConnect(Program& program, std::chrono::seconds keepFor) {
  Result<ssh::Login> login = DeviceLogin(program);
  if (!login.ok()) return login.status();
  const std::string name = login.value().Name();
  Result<std::optional<DeviceLink>> link =
      ReachDevice(program, login.value(), Reach::kKeep, keepFor);
  if (!link.ok()) return link.status();
  const DeviceLink& kept = *link.value();
  if (kept.FoundKept()) {
    return Tell("Already kept: the connection to " + name + ", now " + HowLong(keepFor));
  }
  // A connection no command could use is not kept: the database is greeted
  // as a command's client greets it, and refused the same way.
  if (Status greeted = kept.Client()->Greet("the greeting"); !greeted.ok()) {
    (void)keep::EndKept(name);
    return greeted;
  }
  return Tell("Keeping the connection to " + name + " " + HowLong(kept.kept().keepFor));
}

}  // namespace

std::unique_ptr<cli::Command> NewConnectCommand(Program& program) {
  auto command = std::make_unique<cli::Command>(
      "connect", "Log in and keep the connection for later commands");
  command->manual = ConnectManual();
  auto keepFor = std::make_shared<std::chrono::seconds>(kDefaultKeep);
  command->AddFlag("for", "", cli::DurationValue(keepFor.get()),
                   "How long to keep it after its last use (0: until disconnect)");
  command->run = [&program, keepFor](cli::Command&, const cli::Args&) {
    return InertOnTerminal(RunConnect(program, *keepFor));
  };
  return command;
}

}  // namespace cmd
