/*
 * Listens on the local endpoint and joins accepted connections, one detached thread apiece, to an
 * SSH channel that leads to the remote endpoint. Connect may log in ahead and leave its session in
 * ready_; Start then binds, publishes the outcome for WaitListening and accepts until an error. A
 * forwarding thread gets its session from sessionFor, which empties ready_ or dials anew, and
 * pumps bytes until both directions end. mutex_ guards ready_, failure_ and the listen outcome,
 * and is not held during dialling or pumping.
 */
#include "ssh/tunnel.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include "base/home.h"
#include "base/signals_held.h"
#include "base/system_calls.h"
#include "ssh/dial_tcp.h"
#include "ssh/pump.h"
#include "ssh/session.h"
#include "ssh/user_config.h"

namespace ssh {
namespace {

// Process-wide setup that socket writes need once (libssh's own is
// LoadLibssh's, at the first login).
void InitLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    // A peer that closes its socket must give an error, not kill the process.
    // (signal fails only for a signal number that does not exist.)
    (void)::signal(SIGPIPE, SIG_IGN);
  });
}

std::string Errno(int error) {
  return std::strerror(error);
}

std::string AddressText(const sockaddr_storage& address) {
  char host[INET6_ADDRSTRLEN] = "";
  int port = 0;
  if (address.ss_family == AF_INET) {
    const auto& in = reinterpret_cast<const sockaddr_in&>(address);
    ::inet_ntop(AF_INET, &in.sin_addr, host, sizeof host);
    port = ntohs(in.sin_port);
    return std::string(host) + ":" + std::to_string(port);
  }
  if (address.ss_family == AF_INET6) {
    const auto& in6 = reinterpret_cast<const sockaddr_in6&>(address);
    ::inet_ntop(AF_INET6, &in6.sin6_addr, host, sizeof host);
    port = ntohs(in6.sin6_port);
    return "[" + std::string(host) + "]:" + std::to_string(port);
  }
  return "?";
}

std::string PeerText(int socket) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getpeername(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) return "?";
  return AddressText(address);
}

std::string OwnText(int socket) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) return "?";
  return AddressText(address);
}

// Learns which port the kernel picked when the endpoint asked for port 0. A failed lookup gives 0.
int BoundPort(int socket) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  if (address.ss_family == AF_INET6)
    return ntohs(reinterpret_cast<sockaddr_in6&>(address).sin6_port);
  return ntohs(reinterpret_cast<sockaddr_in&>(address).sin_port);
}

// A listening socket on the endpoint's host and port, or the reason why not.
Result<int> Listen(const Endpoint& local) {
  std::string prefix = "listen tcp " + local.String() + ": ";
  if (local.Port < 0 || local.Port > 65535) return Status::Error(prefix + "invalid port");
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // With a null host, AI_PASSIVE yields the wildcard address, so an empty Host listens on all
  // interfaces. The port is passed as digits, which needs no service lookup.
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  std::string port = std::to_string(local.Port);
  int rc = ::getaddrinfo(local.Host.empty() ? nullptr : local.Host.c_str(), port.c_str(), &hints,
                         &found);
  if (rc != 0) return Status::Error(prefix + ::gai_strerror(rc));
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, ::freeaddrinfo);
  int error = 0;
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    int fd = system_calls::OpenSocket(a->ai_family, a->ai_socktype, a->ai_protocol);
    if (fd < 0) {
      error = errno;
      continue;
    }
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // The first address that binds and listens wins: a host with both an IPv6 and an IPv4 address
    // still gets one socket.
    if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, SOMAXCONN) == 0) return fd;
    // Saved before close can change errno; when several addresses fail, the last reason is
    // reported.
    error = errno;
    ::close(fd);
  }
  return Status::Error(prefix + Errno(error));
}

}  // namespace

std::shared_ptr<SSHTunnel> NewSSHTunnel(const Login& login, AuthMethod auth,
                                        std::string_view remote) {
  InitLibrary();
  auto tunnel = std::make_shared<SSHTunnel>();
  tunnel->Local = NewEndpoint("127.0.0.1:0");
  tunnel->Server = login.server;
  tunnel->Remote = NewEndpoint(remote);
  tunnel->Config.auth.push_back(std::move(auth));
  tunnel->Config.sshDir = HomeDirectory() + "/.ssh";
  tunnel->Config.knownHostsFile = tunnel->Config.sshDir + "/known_hosts";
  tunnel->Config.algorithms = login.algorithms;
  // An empty list is not the same as none: a login whose list is set but empty offers no files,
  // while an unset one gets the default names.
  if (login.identityFiles) {
    tunnel->Config.identityFiles = *login.identityFiles;
  } else {
    for (const char* name : {"id_ed25519", "id_ecdsa", "id_rsa"}) {
      tunnel->Config.identityFiles.push_back(tunnel->Config.sshDir + "/" + name);
    }
  }
  return tunnel;
}

std::shared_ptr<SSHTunnel> NewSSHTunnel(std::string_view server, AuthMethod auth,
                                        std::string_view remote) {
  return NewSSHTunnel(AddressLogin(server), std::move(auth), remote);
}

// Defined here because destroying ready_ needs the whole of Session, which the header only
// declares.
SSHTunnel::~SSHTunnel() = default;

// Both outcomes of the bind go through publish, so a thread in WaitListening is released on
// failure too. The tunnel must be owned by a shared_ptr, as NewSSHTunnel returns it, or
// shared_from_this throws at the first connection.
Status SSHTunnel::Start() {
  InitLibrary();
  Result<int> listener = Listen(Local);
  if (!listener.ok()) {
    logf("local listen error: %s", listener.status().message().c_str());
    publish(listener.status());
    return listener.status();
  }
  int fd = listener.value();
  int port = BoundPort(fd);
  std::string local;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Local.Port = port;
    local = Local.String();
  }
  // Logged before the handover so that the line precedes anything the
  // waiter goes on to cause.
  logf("accepting connections at %s", local.c_str());
  publish(port);
  int error = 0;
  for (;;) {
    int connection = system_calls::AcceptConnection(fd);
    if (connection < 0) {
      // A connection reset before it was taken leaves the listener fine.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      // Any other error ends the loop, while connections already handed out go on in their
      // threads. Kept now because close can change errno.
      error = errno;
      break;
    }
    SendAtOnce(connection);
    logf("accepted connection from %s", PeerText(connection).c_str());
    // Like this thread, with the signals that end the program held: they
    // are the main thread's to take.
    SignalsHeld held;
    // The thread holds its own reference, so the tunnel lives at least as long as forward runs. A
    // thread inherits its creator's signal mask, so held must still be in scope here.
    std::thread(&SSHTunnel::forward, shared_from_this(), connection).detach();
  }
  ::close(fd);
  return Status::Error("accept tcp " + local + ": " + Errno(error));
}

Result<int> SSHTunnel::WaitListening() {
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate tests the stored outcome, so a call made after publish returns at once and a
  // spurious wake-up waits again. The outcome is copied out and stays for later callers.
  listening_.wait(lock, [this] { return listenOutcome_.has_value(); });
  return *listenOutcome_;
}

void SSHTunnel::publish(Result<int> outcome) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    listenOutcome_ = std::move(outcome);
  }
  listening_.notify_all();
}

Status SSHTunnel::Connect() {
  InitLibrary();
  std::string server = Server.String();
  std::string remote = Remote.String();
  Dialled dialled = Session::Dial(Server, Config);
  if (dialled.typedPassword) {
    // Asked once per command: every later login reuses what was typed.
    std::lock_guard<std::mutex> lock(mutex_);
    // sessionFor copies Config under the same lock, so its logins, which have no prompter, use
    // this password. It is stored before the failure check below, however the dial ended.
    Config.auth = {Password(*dialled.typedPassword)};
    Config.passwordSource = "the prompt";
  }
  if (dialled.failure) {
    logf("server dial %s error: %s", server.c_str(), dialled.failure->logText.c_str());
    return Status::Unreachable(dialled.failure->explanation);
  }
  logf("connected to %s (1 of 2)\n", server.c_str());
  if (std::optional<DialFailure> failure = dialled.session->OpenDirectTcpip(Remote)) {
    logf("remote dial %s error: %s", remote.c_str(), failure->logText.c_str());
    return Status::Unreachable(failure->explanation);
  }
  logf("connected to %s (2 of 2)\n", remote.c_str());
  std::lock_guard<std::mutex> lock(mutex_);
  ready_ = std::move(dialled.session);
  return Status::Ok();
}

std::unique_ptr<Session> SSHTunnel::TakeReady() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Moving out leaves ready_ null, so HasReady turns false and the next connection dials for
  // itself unless GiveReady puts a session back.
  return std::move(ready_);
}

void SSHTunnel::GiveReady(std::unique_ptr<Session> session) {
  std::lock_guard<std::mutex> lock(mutex_);
  ready_ = std::move(session);
}

bool SSHTunnel::HasReady() {
  std::lock_guard<std::mutex> lock(mutex_);
  return ready_ != nullptr;
}

std::optional<Status> SSHTunnel::Failure() {
  std::lock_guard<std::mutex> lock(mutex_);
  return failure_;
}

void SSHTunnel::fail(Status failure) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The first cause stays: after a refused login, a connection lost later does not replace it.
  if (!failure_) failure_ = std::move(failure);
}

// When two connections arrive together, the lock lets just one take ready_; the other dials with
// its own copy of Config, so the lock is not held during the login. On null, the failure has
// already been logged and recorded.
std::unique_ptr<Session> SSHTunnel::sessionFor() {
  ClientConfig config;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (ready_) return std::move(ready_);
    config = Config;
  }
  // Nobody is asked from this thread: the first login already asked.
  config.prompter = nullptr;
  std::string server = Server.String();
  std::string remote = Remote.String();
  Dialled dialled = Session::Dial(Server, config);
  if (dialled.failure) {
    logf("server dial %s error: %s", server.c_str(), dialled.failure->logText.c_str());
    fail(Status::Unreachable(dialled.failure->explanation));
    return nullptr;
  }
  logf("connected to %s (1 of 2)\n", server.c_str());
  if (std::optional<DialFailure> failure = dialled.session->OpenDirectTcpip(Remote)) {
    logf("remote dial %s error: %s", remote.c_str(), failure->logText.c_str());
    fail(Status::Unreachable(failure->explanation));
    return nullptr;
  }
  logf("connected to %s (2 of 2)\n", remote.c_str());
  return std::move(dialled.session);
}

void SSHTunnel::forward(int connection) {
  std::unique_ptr<Session> session = sessionFor();
  if (!session) {
    // The client learns of the failure as the end of the connection; the
    // cause waits in Failure for whoever runs the client.
    ::close(connection);
    return;
  }
  logf("%s -> %s -> %s -> %s\n", PeerText(connection).c_str(), OwnText(connection).c_str(),
       Server.String().c_str(), Remote.String().c_str());
  // An error on either side is logged, but only one on the kDevice side is recorded for Failure.
  Pump(*session, connection, [this](CopySide side, const std::string& error) {
    logf("tunnel copy error: %s", error.c_str());
    if (side == CopySide::kDevice) {
      fail(Status::Unreachable("ssh: the connection to the device was lost: " + error));
    }
  });
  // Both directions have ended: the connection is of no further use.
  session.reset();
  ::close(connection);
}

void SSHTunnel::logf(const char* format, ...) {
  if (!Log) return;
  va_list args;
  va_start(args, format);
  // The measuring pass uses up args, so the writing pass needs its own copy.
  va_list again;
  va_copy(again, args);
  int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  // For "connected to %s (1 of 2)\n" with "h:22" the measured length is 27; the second pass may
  // write 28 bytes, its final zero landing on the string's own terminator. A formatting error
  // gives an empty message.
  std::string message(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  // The same format and arguments: it writes the length measured above.
  if (length > 0) (void)std::vsnprintf(message.data(), message.size() + 1, format, again);
  va_end(again);
  Log->Print(message);
}

}  // namespace ssh
