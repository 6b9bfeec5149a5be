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
  Result<std::shared_ptr<ssh::SSHTunnel>> tunnel = NewDeviceTunnel(program);
  if (!tunnel.ok()) return tunnel.status();
  const std::string login = LoginOf(*tunnel.value());
  Result<std::optional<keep::KeptConnection>> kept = keep::FindKept(login);
  if (!kept.ok()) return kept.status();
  if (kept.value()) {
    Result<std::optional<keep::KeptConnection>> extended = keep::ExtendKept(login, keepFor);
    if (!extended.ok()) return extended.status();
    if (extended.value()) {
      return Tell("Already kept: the connection to " + login + ", now " + HowLong(keepFor));
    }
    // It ended between the two questions: a new one is started below.
  }
  Result<keep::KeptConnection> started = KeepLogin(program, *tunnel.value(), keepFor);
  if (!started.ok()) return started.status();
  // A connection no command could use is not kept: the database is greeted
  // as a command's client greets it, and refused the same way.
  std::unique_ptr<db::Client> client = KeptClient(started.value().socketPath, std::nullopt);
  if (Status greeted = client->Greet("the greeting"); !greeted.ok()) {
    (void)keep::EndKept(login);
    return greeted;
  }
  return Tell("Keeping the connection to " + login + " " + HowLong(started.value().keptFor));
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
