// Waiting on the SSH connection's socket while libssh runs without blocking,
// so that each wait is this program's own: it ends as soon as the server
// sends, and its limit is one this program names in its messages.
#pragma once

#include <chrono>

namespace ssh {

// Waits until the server has sent something on socket or the deadline has
// passed; false at the deadline.
bool WaitForServer(int socket, std::chrono::steady_clock::time_point deadline);

}  // namespace ssh
