// SSHTunnel: a TCP port on this machine's loopback interface that leads,
// through an SSH login on a server, to a TCP endpoint as seen from that
// server (an RFC 4254 direct-tcpip channel per accepted connection).
//
// The first login happens on the caller's thread (Connect), so that its
// failure comes back as a value and a person at the terminal can be asked
// for a password or about a new host key; that session serves the first
// accepted connection. Every later accepted connection gets its own SSH
// connection, login and channel, made on the thread that serves it, whose
// failure is kept for the caller (Failure) and ends only that connection.
// With a logger attached each event is logged; without one nothing is
// written.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "ssh/algorithms.h"
#include "ssh/authmethods.h"
#include "ssh/endpoint.h"
#include "ssh/logger.h"
#include "ssh/login.h"
#include "ssh/prompter.h"

namespace ssh {

class Session;

// How the tunnel logs in to the server.
struct ClientConfig {
  // The password method answers "password" and "keyboard-interactive".
  std::vector<AuthMethod> auth;
  // Where the password came from, for the refused-login text ("--password",
  // "UDM_SSH_PASSWORD", ".env"); empty when none was given, and then the
  // prompter, if any, asks for one.
  std::string passwordSource;
  // Private key files offered, when present, after the agent's keys.
  std::vector<std::string> identityFiles;
  bool useAgent = true;  // offer the keys of the agent at SSH_AUTH_SOCK
  // The OpenSSH files the server's host key is checked against; a host that
  // is missing there or recorded with another key is refused.
  std::string sshDir;
  std::string knownHostsFile;
  // What the login offers of each kind of algorithm, and what decided it.
  AlgorithmChoices algorithms;
  // Who to ask at the terminal; null when nobody can answer.
  std::shared_ptr<Prompter> prompter;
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

  // Logs in to Server and opens the channel to Remote on the calling
  // thread, asking Config.prompter's person where needed; the session then
  // serves the first accepted connection. Fails (Status::Unreachable) with
  // the cause and the next step for the user; the log gets the "server
  // dial" or "remote dial" line as forward would write it.
  Status Connect();

  // Connect's session, taken out of the tunnel to be kept by another process
  // (keep/start.h); null when none waits.
  std::unique_ptr<Session> TakeReady();
  // Gives back a session TakeReady took: it serves the first accepted
  // connection, as Connect's would have.
  void GiveReady(std::unique_ptr<Session> session);
  // Whether a session from Connect waits for the first connection.
  bool HasReady();

  // The first failure of a forwarded connection since Connect: a later
  // login or channel that failed, or an SSH connection that was lost.
  std::optional<Status> Failure();

  ~SSHTunnel();

 private:
  void publish(Result<int> outcome);
  void forward(int connection);
  // A ready session for a new connection: Connect's, once, else a new login.
  std::unique_ptr<Session> sessionFor();
  void fail(Status failure);
  void logf(const char* format, ...) __attribute__((format(printf, 2, 3)));

  std::mutex mutex_;
  std::condition_variable listening_;
  std::optional<Result<int>> listenOutcome_;
  std::unique_ptr<Session> ready_;  // Connect's session, until a connection takes it
  std::optional<Status> failure_;
};

// Local is 127.0.0.1:0, Server is the login's, Remote is parsed from its
// text; Config logs in as Server's user with auth, checking the host key
// against $HOME/.ssh/known_hosts (the account's home directory when HOME is
// unset), offering the login's algorithms and identity files (the default
// ones unless it names some). No logger. Does no network input or output.
std::shared_ptr<SSHTunnel> NewSSHTunnel(const Login& login, AuthMethod auth,
                                        std::string_view remote);

// The same for the login that the server text alone gives (AddressLogin).
std::shared_ptr<SSHTunnel> NewSSHTunnel(std::string_view server, AuthMethod auth,
                                        std::string_view remote);

}  // namespace ssh
