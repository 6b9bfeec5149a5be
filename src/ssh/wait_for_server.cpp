#include "ssh/wait_for_server.h"

#include <poll.h>

#include <cerrno>
#include <chrono>

#include "base/readiness.h"
#include "base/system_calls.h"
#include "ssh/dial_tcp.h"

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
  return ssh_is_connected(session) &&
         (ssh_get_status(session) & (SSH_CLOSED | SSH_CLOSED_ERROR)) == 0;
}

}  // namespace

int AwaitServer(ssh_session session, PendingCodes codes, const std::function<int()>& request) {
  const auto deadline = std::chrono::steady_clock::now() + kConnectTimeout;
  const int socket = ssh_get_fd(session);
  ssh_set_blocking(session, 0);
  int rc = request();
  while (rc == codes.again && Connected(session) && WaitForServer(socket, deadline)) {
    rc = request();
  }
  ssh_set_blocking(session, 1);
  if (rc == codes.again && !Connected(session)) return codes.failed;
  return rc;
}

}  // namespace ssh
