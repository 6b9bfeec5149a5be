#include "ssh/wait_for_server.h"

#include <poll.h>

#include <cerrno>
#include <chrono>

#include "base/readiness.h"
#include "base/system_calls.h"
#include "ssh/dial_tcp.h"
#include "ssh/library.h"

namespace ssh {
namespace {

// Waits until the server has sent something or the deadline has passed;
// false at the deadline. OpenSSH's server sends without TCP_NODELAY when
// it only forwards: it holds a short answer until what it sent before is
// acknowledged, and the kernel delays that acknowledgement (up to 40 ms)
// while this side has nothing to send. Right after the login, the answer
// to the channel request waits behind the server's host-key notice that
// way. Quick acknowledgement is not kept by the kernel, so it is asked for
// before each wait.
bool WaitForServer(int socket, std::chrono::steady_clock::time_point deadline) {
  system_calls::AcknowledgeAtOnce(socket);
  // A failed poll is not the deadline: the next read reports it.
  return WaitReady(socket, POLLIN, deadline) != Readiness::kTimedOut;
}

bool Connected(ssh_session session) {
  return Libssh().ssh_is_connected(session) &&
         (Libssh().ssh_get_status(session) & (SSH_CLOSED | SSH_CLOSED_ERROR)) == 0;
}

}  // namespace

int AwaitAnswer(int socket, PendingCodes codes, const std::function<int()>& request,
                const std::function<bool()>& connected,
                std::chrono::steady_clock::time_point deadline) {
  int rc = request();
  // A session that ended is told at once: its socket stays readable (at
  // its end), and the request would answer "again" until the deadline.
  while (rc == codes.again && connected() && WaitForServer(socket, deadline)) {
    rc = request();
  }
  if (rc == codes.again && !connected()) return codes.failed;
  return rc;
}

int AwaitServer(ssh_session session, PendingCodes codes, const std::function<int()>& request) {
  Libssh().ssh_set_blocking(session, 0);
  const int rc = AwaitAnswer(
      Libssh().ssh_get_fd(session), codes, request, [session] { return Connected(session); },
      std::chrono::steady_clock::now() + kConnectTimeout);
  Libssh().ssh_set_blocking(session, 1);
  return rc;
}

}  // namespace ssh
