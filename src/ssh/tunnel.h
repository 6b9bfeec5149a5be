// SSHTunnel: a TCP port on this machine's loopback interface that leads,
// through an SSH login on a server, to a TCP endpoint as seen from that
// server (an RFC 4254 direct-tcpip channel per accepted connection).
//
// Every accepted connection gets its own SSH connection, login and channel,
// served by one thread of its own. A failed login or channel ends the whole
// process at once with exit status 255; with a logger attached the cause is
// logged first. Nothing is written at all without a logger.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "ssh/authmethods.h"
#include "ssh/endpoint.h"
#include "ssh/logger.h"

namespace ssh {

// How the tunnel logs in to the server.
struct ClientConfig {
  std::string user;
  std::vector<AuthMethod> auth;
  // The OpenSSH files the server's host key is checked against; a host that
  // is missing there or recorded with another key is refused.
  std::string sshDir;
  std::string knownHostsFile;
};

class SSHTunnel : public std::enable_shared_from_this<SSHTunnel> {
 public:
  Endpoint Local;   // Port is 0 until Start binds; read it through WaitListening
  Endpoint Server;  // dialled for every accepted connection; User logs in
  Endpoint Remote;  // what the server connects each channel to
  ClientConfig Config;
  std::shared_ptr<Logger> Log;  // optional; set before Start

  // Listens on Local and serves every accepted connection on a thread of its
  // own. Returns only when listening or accepting fails, with that error.
  Status Start();

  // Blocks until Start has bound its listener, then returns the bound port,
  // or the listener's error if binding failed.
  Result<int> WaitListening();

 private:
  void publish(Result<int> outcome);
  void forward(int connection);
  void logf(const char* format, ...) __attribute__((format(printf, 2, 3)));

  std::mutex mutex_;
  std::condition_variable listening_;
  std::optional<Result<int>> listenOutcome_;
};

// Local is 127.0.0.1:0, Server and Remote are parsed from the given texts,
// Config logs in as Server's user with auth, checking the host key against
// $HOME/.ssh/known_hosts (the account's home directory when HOME is unset).
// No logger. Does no network input or output.
std::shared_ptr<SSHTunnel> NewSSHTunnel(std::string_view server, AuthMethod auth,
                                        std::string_view remote);

}  // namespace ssh
