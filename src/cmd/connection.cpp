#include "cmd/connection.h"

#include <unistd.h>

#include <algorithm>
#include <thread>

#include "base/duration.h"
#include "base/signals_held.h"
#include "base/write.h"
#include "cmd/terminal_prompter.h"
#include "db/reply_wait.h"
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

Status UseKept(Program& program, const keep::KeptConnection& kept) {
  Log(program, "using the kept connection to " + kept.target + " at " + kept.socketPath);
  program.keptLogin = kept.target;
  // More connections cost no login there: questions that can go at once do.
  program.mongoClient = db::ClientDatabase(KeptClient(kept.socketPath, std::nullopt), true);
  return Status::Ok();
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
Status LogInHere(Program& program, const std::shared_ptr<ssh::SSHTunnel>& tunnel, bool loggedIn) {
  Result<int> port = StartListening(tunnel);
  if (!port.ok()) return port.status();
  // Logging in here, before the database client starts, makes every
  // failure to reach the device an error this command reports.
  if (!loggedIn) {
    if (Status connected = tunnel->Connect(); !connected.ok()) return connected;
  }
  program.tunnel = tunnel;
  // Never more than one connection: through the tunnel, each is a login.
  db::ServerAddress local;
  local.port = port.value();
  program.mongoClient = db::ClientDatabase(std::make_unique<db::Client>(local), false);
  return Status::Ok();
}

// A kept connection that cannot be used (an unsafe directory, say) is
// passed by with a warning: the command logs in itself.
void Warn(const Status& refused) {
  (void)WriteAll(STDERR_FILENO, "lanscry: " + refused.message() + "; logging in without it\n");
}

}  // namespace

Result<std::shared_ptr<ssh::SSHTunnel>> NewDeviceTunnel(Program& program) {
  std::string address = program.registry.GetString("SSH_ADDRESS");
  std::string password = program.registry.GetString("SSH_PASSWORD");
  std::shared_ptr<ssh::SSHTunnel> tunnel =
      ssh::NewSSHTunnel(address, ssh::Password(std::move(password)), kRemote);
  if (Status applied = ssh::ApplyUserConfig(*tunnel, address); !applied.ok()) return applied;
  tunnel->Config.passwordSource = PasswordSource(program.registry);
  tunnel->Config.prompter = TerminalPrompterIfInteractive();
  if (program.debug) tunnel->Log = ssh::Logger::Stderr();
  return tunnel;
}

std::string LoginOf(const ssh::SSHTunnel& tunnel) {
  return tunnel.Config.user + "@" + tunnel.Server.String();
}

Result<keep::KeptConnection> KeepLogin(Program& program, ssh::SSHTunnel& tunnel,
                                       std::chrono::seconds keepFor) {
  if (Status connected = tunnel.Connect(); !connected.ok()) return connected;
  std::unique_ptr<ssh::Session> session = tunnel.TakeReady();
  const keep::KeepRequest request{LoginOf(tunnel), keepFor, tunnel.Remote};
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

std::unique_ptr<db::Client> KeptClient(const std::string& socketPath,
                                       std::optional<std::chrono::milliseconds> limit) {
  db::ServerAddress address;
  address.socketPath = socketPath;
  if (!limit) return std::make_unique<db::Client>(address);
  return std::make_unique<db::Client>(address, db::Limits{*limit, *limit});
}

Status Tell(const std::string& line) {
  return WriteAll(STDERR_FILENO, line + "\n");
}

Status PreRun(Program& program, const cli::Command& command) {
  // A database given beforehand (tests give a fake one) is used as it is.
  if (!program.deviceCommands.contains(&command) || program.mongoClient) return Status::Ok();
  Result<std::optional<std::chrono::seconds>> keepFor = KeepSetting(program.registry);
  if (!keepFor.ok()) return keepFor.status();
  Result<std::shared_ptr<ssh::SSHTunnel>> made = NewDeviceTunnel(program);
  if (!made.ok()) return made.status();
  std::shared_ptr<ssh::SSHTunnel> tunnel = made.value();
  const std::string login = LoginOf(*tunnel);
  // A kept connection asks nobody and logs in nowhere.
  Result<std::optional<keep::KeptConnection>> kept = keep::FindKept(login);
  if (!kept.ok()) {
    Warn(kept.status());
  } else if (kept.value()) {
    return UseKept(program, *kept.value());
  }
  // Without one the log is the tunnel's own, as it always was: its lines
  // say that this command logged in.
  if (!keepFor.value() || !kept.ok()) return LogInHere(program, tunnel, false);
  Result<keep::KeptConnection> keeping = KeepLogin(program, *tunnel, *keepFor.value());
  if (keeping.ok()) return UseKept(program, keeping.value());
  // Without a keeper the login still serves this command, unless it failed
  // or went to a keeper that then failed.
  if (!tunnel->HasReady()) return keeping.status();
  Warn(keeping.status());
  return LogInHere(program, tunnel, true);
}

}  // namespace cmd
