// Session: one logged-in SSH connection with at most one direct-tcpip
// channel, owning the libssh handles. Not safe for use from two threads.
#pragma once

#include <libssh/libssh.h>
#include <sys/types.h>

#include <memory>

#include "base/status.h"
#include "ssh/endpoint.h"
#include "ssh/tunnel.h"

namespace ssh {

class Session {
 public:
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Connects to server, checks its host key against config's known-hosts
  // file, and logs in: "none" first, then each configured method the server
  // lists. Fails with the text to report.
  static Result<std::unique_ptr<Session>> Dial(const Endpoint& server, const ClientConfig& config);

  // Asks the server to connect to remote on our behalf.
  Status OpenDirectTcpip(const Endpoint& remote);

  ssh_session session() const { return session_; }
  ssh_channel channel() const { return channel_; }

 private:
  explicit Session(ssh_session session) : session_(session) {}
  Status Configure(const Endpoint& server, const ClientConfig& config);
  Status CheckHostKey(const Endpoint& server, const ClientConfig& config);
  Status Authenticate(const ClientConfig& config);

  ssh_session session_;
  ssh_channel channel_ = nullptr;
  // The TCP connection handed to libssh, which does not close a socket it
  // was given; its inode tells whether the number still names it.
  int socket_ = -1;
  ino_t socketInode_ = 0;
};

}  // namespace ssh
