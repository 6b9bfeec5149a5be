#include "ssh/wait_for_server.h"

#include <poll.h>

#include <cerrno>

#include "base/system_calls.h"

namespace ssh {

// OpenSSH's server sends without TCP_NODELAY when it only forwards: it holds
// a short answer until what it sent before is acknowledged, and the kernel
// delays that acknowledgement (up to 40 ms) while this side has nothing to
// send. Right after the login, the answer to the channel request waits
// behind the server's host-key notice that way. Quick acknowledgement is not
// kept by the kernel, so it is asked for before each wait.
bool WaitForServer(int socket, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    system_calls::AcknowledgeAtOnce(socket);
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd readable{socket, POLLIN, 0};
    int n = ::poll(&readable, 1, static_cast<int>(left.count()));
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return true;  // the next read reports it
  }
}

}  // namespace ssh
