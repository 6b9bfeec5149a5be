// libssh requests made without blocking, so that each wait for the server is
// this program's own: it ends as soon as the server answers or ends the
// session, and its limit (kConnectTimeout) is one this program names in its
// messages.
#pragma once

#include <libssh/libssh.h>

#include <chrono>
#include <functional>

namespace ssh {

// What a libssh call returns while its answer is still to come (SSH_AGAIN,
// or SSH_AUTH_AGAIN for the login's calls), and what AwaitServer returns in
// its place when the session ended meanwhile.
struct PendingCodes {
  int again;
  int failed;
};

// Makes request, a libssh call on session, without letting libssh block, and
// calls it again (libssh goes on where it stopped) each time the server has
// sent something. Returns the call's first other result; codes.failed when
// the session ended first (blocking, libssh notices that only once its time
// limit has passed); codes.again when kConnectTimeout passed first.
int AwaitServer(ssh_session session, PendingCodes codes, const std::function<int()>& request);

// AwaitServer's loop, given what it asks of the session: the request, whether
// the session still stands, the socket to wait on and the deadline (so that
// it can be driven without a server).
int AwaitAnswer(int socket, PendingCodes codes, const std::function<int()>& request,
                const std::function<bool()>& connected,
                std::chrono::steady_clock::time_point deadline);

}  // namespace ssh
