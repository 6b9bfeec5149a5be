/*
 * Turns a host and port into a connected TCP socket, or into an error that names the endpoint.
 * DialTcp rejects an empty host or a bad port before any lookup, resolves the name, then tries the
 * addresses in the resolver's order until ConnectBefore succeeds on one. The attempts share one
 * deadline, set before the lookup, so a slow address leaves less time for the next. The caller
 * owns the returned descriptor; those of failed attempts are closed here.
 */
#include "ssh/dial_tcp.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "base/readiness.h"
#include "base/system_calls.h"

namespace ssh {
namespace {

using Clock = std::chrono::steady_clock;

std::string TimeoutText() {
  return "no answer within " + std::to_string(kConnectTimeout.count()) + " s";
}

// Connects fd to address before deadline; 0 or the errno of the failure
// (ETIMEDOUT when the deadline passed).
int ConnectBefore(int fd, const addrinfo& address, Clock::time_point deadline) {
  // Kept so that blocking mode can be put back after connecting. On failure the socket may stay
  // non-blocking, since DialTcp then closes it.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || !SetNonBlocking(fd)) return errno;
  if (::connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
    if (errno != EINPROGRESS) return errno;
    switch (WaitReady(fd, POLLOUT, deadline)) {
      case Readiness::kTimedOut:
        return ETIMEDOUT;
      case Readiness::kFailed:
        return errno;
      case Readiness::kReady:
        break;
    }
    // Writable only means the attempt has ended, perhaps in a refusal. SO_ERROR tells which: 0 is
    // connected, ECONNREFUSED for instance is not.
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
    if (error != 0) return error;
  }
  // libssh expects a blocking socket.
  if (::fcntl(fd, F_SETFL, flags) != 0) return errno;
  return 0;
}

}  // namespace

Result<int> DialTcp(const Endpoint& server) {
  std::string prefix = "ssh: cannot connect to " + server.String() + ": ";
  if (server.Host.empty()) return Status::Error(prefix + "the address has no host");
  if (server.Port < 1 || server.Port > 65535) {
    return Status::Error(prefix + "invalid port " + std::to_string(server.Port));
  }
  Clock::time_point deadline = Clock::now() + kConnectTimeout;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  std::string port = std::to_string(server.Port);
  int rc = ::getaddrinfo(server.Host.c_str(), port.c_str(), &hints, &found);
  if (rc != 0) {
    // EAI_SYSTEM means the real cause is in errno; other codes have their own texts.
    std::string cause = rc == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(rc);
    return Status::Error("ssh: cannot resolve " + server.Host + ": " + cause);
  }
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, ::freeaddrinfo);
  int error = 0;
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    int fd = system_calls::OpenSocket(a->ai_family, a->ai_socktype, a->ai_protocol);
    if (fd < 0) {
      // One address family may be unavailable while another works, so go on; the last error is the
      // one reported.
      error = errno;
      continue;
    }
    error = ConnectBefore(fd, *a, deadline);
    if (error == 0) {
      SendAtOnce(fd);
      return fd;
    }
    ::close(fd);
    // The shared deadline leaves no time for further addresses.
    if (error == ETIMEDOUT) break;
  }
  return Status::Error(prefix + (error == ETIMEDOUT ? TimeoutText() : std::strerror(error)));
}

void SendAtOnce(int fd) {
  int on = 1;
  // Only a socket that is not TCP refuses; it has no such delay either.
  (void)::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

}  // namespace ssh
