#include "cmd/connection.h"

#include <thread>

#include "base/signals_held.h"
#include "cmd/terminal_prompter.h"
#include "db/reply_wait.h"
#include "ssh/tunnel.h"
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

// The database behind the tunnel's local port, with the time limits that
// the failure messages name (db/reply_wait.h).
std::string ConnectionString(int port) {
  return "mongodb://127.0.0.1:" + std::to_string(port) +
         "/?socketTimeoutMS=" + std::to_string(db::ReplyTimeout().count()) +
         "&connectTimeoutMS=" + std::to_string(db::HandshakeTimeout().count());
}

}  // namespace

Status PreRun(Program& program, const cli::Command& command) {
  // A database given beforehand (tests give a fake one) is used as it is.
  if (!program.deviceCommands.contains(&command) || program.mongoClient) return Status::Ok();
  std::string address = program.registry.GetString("SSH_ADDRESS");
  std::string password = program.registry.GetString("SSH_PASSWORD");
  std::shared_ptr<ssh::SSHTunnel> tunnel =
      ssh::NewSSHTunnel(address, ssh::Password(std::move(password)), kRemote);
  if (Status applied = ssh::ApplyUserConfig(*tunnel, address); !applied.ok()) return applied;
  tunnel->Config.passwordSource = PasswordSource(program.registry);
  tunnel->Config.prompter = TerminalPrompterIfInteractive();
  if (program.debug) tunnel->Log = ssh::Logger::Stderr();
  // The tunnel serves connections until the process ends; its own threads
  // keep it alive. They start with the signals that remove temporary files
  // held, which thus always reach this thread.
  {
    SignalsHeld held;
    std::thread([tunnel] { (void)tunnel->Start(); }).detach();
  }
  // Waiting for the listener (rather than a fixed pause) means the database
  // client never sees a port that is not bound yet.
  Result<int> port = tunnel->WaitListening();
  if (!port.ok()) return port.status();
  // Logging in here, before the database client starts, makes every
  // failure to reach the device an error this command reports.
  if (Status connected = tunnel->Connect(); !connected.ok()) return connected;
  program.tunnel = tunnel;
  Result<std::unique_ptr<db::Client>> client = db::Client::Connect(ConnectionString(port.value()));
  if (!client.ok()) return client.status();
  program.mongoClient = db::ClientDatabase(std::move(client).value());
  return Status::Ok();
}

}  // namespace cmd
