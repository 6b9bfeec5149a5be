#include "cmd/connection.h"

#include <unistd.h>

#include <algorithm>
#include <thread>

#include "base/duration.h"
#include "base/signals_held.h"
#include "base/write.h"
#include "cmd/terminal_prompter.h"
#include "keep/start.h"
#include "ssh/user_config.h"

namespace cmd {
namespace {

constexpr const char* kRemote = "127.0.0.1:27117";

// How the refused-login text names where the password came from; empty
// when none was given.
std::string PasswordSource(const config::Registry& registry) {
  switch (registry.SourceOf("SSH_PASSWORD")) {
    case config::Source::kFlag:
      return "--password";
    case config::Source::kEnvironment:
      return registry.VariableName("SSH_PASSWORD");
    case config::Source::kDotEnv:
      return ".env";
    case config::Source::kDefault:
      break;
  }
  return std::string();
}

void Log(const Program& program, const std::string& line) {
  if (program.debug) ssh::Logger::Stderr()->Print(line);
}

// A tunnel to the device's database for login and the configured password,
// with who to ask at the terminal and, under --debug, its log; nothing is
// dialled yet.
std::shared_ptr<ssh::SSHTunnel> NewDeviceTunnel(Program& program, const ssh::Login& login) {
  std::string password = program.registry.GetString("SSH_PASSWORD");
  std::shared_ptr<ssh::SSHTunnel> tunnel =
      ssh::NewSSHTunnel(login, ssh::Password(std::move(password)), kRemote);
  tunnel->Config.passwordSource = PasswordSource(program.registry);
  tunnel->Config.prompter = TerminalPrompterIfInteractive();
  if (program.debug) tunnel->Log = ssh::Logger::Stderr();
  return tunnel;
}

DeviceLink UseKept(const Program& program, keep::KeptConnection kept, bool found) {
  Log(program, "using the kept connection to " + kept.target + " at " + kept.socketPath);
  return DeviceLink::Kept(std::move(kept), found);
}

// UDM_SSH_KEEP: how long a login is kept after the command; nullopt when it
// is not set.
Result<std::optional<std::chrono::seconds>> KeepSetting(const config::Registry& registry) {
  const std::string text = registry.GetString("SSH_KEEP");
  if (text.empty()) return std::optional<std::chrono::seconds>();
  Result<std::chrono::seconds> parsed = ParseDuration(text);
  if (!parsed.ok()) {
    return Status::Error("invalid " + registry.VariableName("SSH_KEEP") + " \"" + text +
                         "\": " + parsed.status().message());
  }
  return std::optional<std::chrono::seconds>(parsed.value());
}

// The tunnel serves connections until the process ends; its own threads
// keep it alive. They start with the signals that remove temporary files
// held, which thus always reach this thread.
Result<int> StartListening(const std::shared_ptr<ssh::SSHTunnel>& tunnel) {
  {
    SignalsHeld held;
    std::thread([tunnel] { (void)tunnel->Start(); }).detach();
  }
  // Waiting for the listener (rather than a fixed pause) means the database
  // client never sees a port that is not bound yet.
  return tunnel->WaitListening();
}

// The command's own login, as without kept connections: loggedIn when the
// tunnel already holds one.
Result<DeviceLink> LogInHere(const std::shared_ptr<ssh::SSHTunnel>& tunnel, bool loggedIn) {
  Result<int> port = StartListening(tunnel);
  if (!port.ok()) return port.status();
  // Logging in here, before the database client starts, makes every
  // failure to reach the device an error this command reports.
  if (!loggedIn) {
    if (Status connected = tunnel->Connect(); !connected.ok()) return connected;
  }
  return DeviceLink::OwnTunnel(tunnel, port.value());
}

// Logs in through tunnel (as every command does: same prompts, checks,
// errors) and leaves that login to a keeper, which keeps it for keepFor
// after its last use (0: until disconnected).
Result<keep::KeptConnection> KeepLogin(Program& program, const ssh::Login& login,
                                       ssh::SSHTunnel& tunnel, std::chrono::seconds keepFor) {
  if (Status connected = tunnel.Connect(); !connected.ok()) return connected;
  std::unique_ptr<ssh::Session> session = tunnel.TakeReady();
  keep::KeptConnection request;
  request.target = login.Name();
  request.keepFor = keepFor;
  request.remote = tunnel.Remote;
  // The keeper needs no password again; nothing of it stays there but what
  // this process copied without knowing.
  auto forget = [&tunnel] {
    for (ssh::AuthMethod& method : tunnel.Config.auth) {
      std::fill(method.secret.begin(), method.secret.end(), '\0');
    }
  };
  keep::Started started = keep::StartKeeper(session, request, program.image, forget);
  if (!started.sessionKept && session) tunnel.GiveReady(std::move(session));
  if (!started.status.ok()) return started.status;
  Log(program,
      "keeping the connection to " + started.kept->target + " at " + started.kept->socketPath);
  return *started.kept;
}

// A kept connection that cannot be used (an unsafe directory, say) is
// passed by with a warning: the command logs in itself.
void Warn(const Status& refused) {
  (void)WriteAll(STDERR_FILENO, "lanscry: " + refused.message() + "; logging in without it\n");
}

// A data command's way: the kept connection, else its own login, kept
// for keepFor when that is set.
Result<DeviceLink> ReachForCommand(Program& program, const ssh::Login& login,
                                   std::optional<std::chrono::seconds> keepFor,
                                   const Result<std::optional<keep::KeptConnection>>& kept) {
  if (kept.ok() && kept.value()) return UseKept(program, *kept.value(), true);
  if (!kept.ok()) Warn(kept.status());
  std::shared_ptr<ssh::SSHTunnel> tunnel = NewDeviceTunnel(program, login);
  // Without a kept connection the log is the tunnel's own, as it always
  // was: its lines say that this command logged in.
  if (!keepFor || !kept.ok()) return LogInHere(tunnel, false);
  Result<keep::KeptConnection> keeping = KeepLogin(program, login, *tunnel, *keepFor);
  if (keeping.ok()) return UseKept(program, keeping.value(), false);
  // Without a keeper the login still serves this command, unless it failed
  // or went to a keeper that then failed.
  if (!tunnel->HasReady()) return keeping.status();
  Warn(keeping.status());
  return LogInHere(tunnel, true);
}

// connect's way: the kept connection, kept keepFor from now on, else a new
// login left to a keeper.
Result<DeviceLink> ReachToKeep(Program& program, const ssh::Login& login,
                               std::chrono::seconds keepFor,
                               const Result<std::optional<keep::KeptConnection>>& kept) {
  if (!kept.ok()) return kept.status();
  if (kept.value()) {
    Result<std::optional<keep::KeptConnection>> extended = keep::ExtendKept(login.Name(), keepFor);
    if (!extended.ok()) return extended.status();
    if (extended.value()) return DeviceLink::Kept(*extended.value(), true);
    // It ended between the two questions: a new one is started below.
  }
  std::shared_ptr<ssh::SSHTunnel> tunnel = NewDeviceTunnel(program, login);
  Result<keep::KeptConnection> started = KeepLogin(program, login, *tunnel, keepFor);
  if (!started.ok()) return started.status();
  return DeviceLink::Kept(started.value(), false);
}

}  // namespace

Result<ssh::Login> DeviceLogin(const Program& program) {
  return ssh::ResolveLogin(program.registry.GetString("SSH_ADDRESS"));
}

Result<std::optional<DeviceLink>> ReachDevice(Program& program, const ssh::Login& login, Reach how,
                                              std::optional<std::chrono::seconds> keepFor,
                                              std::chrono::milliseconds findLimit) {
  // A kept connection asks nobody and logs in nowhere.
  Result<std::optional<keep::KeptConnection>> kept = keep::FindKept(login.Name(), findLimit);
  if (how == Reach::kKeptOnly) {
    if (!kept.ok() || !kept.value()) return std::optional<DeviceLink>();
    return std::optional<DeviceLink>(DeviceLink::Kept(*kept.value(), true));
  }
  Result<DeviceLink> link =
      how == Reach::kKeep
          ? ReachToKeep(program, login, keepFor.value_or(std::chrono::seconds(0)), kept)
          : ReachForCommand(program, login, keepFor, kept);
  if (!link.ok()) return link.status();
  return std::optional<DeviceLink>(std::move(link).value());
}

Status Tell(const std::string& line) {
  return WriteAll(STDERR_FILENO, line + "\n");
}

Status PreRun(Program& program, const cli::Command& command) {
  // A database given beforehand (tests give a fake one) is used as it is.
  if (!program.deviceCommands.contains(&command) || program.mongoClient) return Status::Ok();
  Result<std::optional<std::chrono::seconds>> keepFor = KeepSetting(program.registry);
  if (!keepFor.ok()) return keepFor.status();
  Result<ssh::Login> login = DeviceLogin(program);
  if (!login.ok()) return login.status();
  Result<std::optional<DeviceLink>> link =
      ReachDevice(program, login.value(), Reach::kCommand, keepFor.value());
  if (!link.ok()) return link.status();
  program.link = std::move(*link.value());
  program.mongoClient = program.link->Database();
  return Status::Ok();
}

}  // namespace cmd
