#include "cmd/connection.h"

#include <thread>

#include "ssh/tunnel.h"

namespace cmd {
namespace {

constexpr const char* kRemote = "127.0.0.1:27117";

}  // namespace

Status PreRun(Program& program) {
  std::string address = program.registry.GetString("SSH_ADDRESS");
  std::string password = program.registry.GetString("SSH_PASSWORD");
  std::shared_ptr<ssh::SSHTunnel> tunnel =
      ssh::NewSSHTunnel(address, ssh::Password(std::move(password)), kRemote);
  if (program.options.debug) tunnel->Log = ssh::Logger::Stderr();
  // The tunnel serves connections until the process ends; its own threads
  // keep it alive.
  std::thread([tunnel] { (void)tunnel->Start(); }).detach();
  // Waiting for the listener (rather than a fixed pause) means the database
  // client never sees a port that is not bound yet.
  Result<int> port = tunnel->WaitListening();
  if (!port.ok()) return port.status();
  Result<std::unique_ptr<db::Client>> client =
      db::Client::Connect("mongodb://127.0.0.1:" + std::to_string(port.value()) + "/");
  if (!client.ok()) return client.status();
  program.mongoClient = std::move(client).value();
  return Status::Ok();
}

Status PostRun(Program& program) {
  if (!program.mongoClient) return Status::Ok();
  return program.mongoClient->Disconnect();
}

}  // namespace cmd
