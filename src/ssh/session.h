// Session: one logged-in SSH connection with the direct-tcpip channel its
// login opened, owning the libssh handles; a keeper opens more channels
// through it (ssh/device_connection.h). Not safe for use from two threads.
#pragma once

#include <libssh/libssh.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ssh/channel.h"
#include "ssh/device_connection.h"
#include "ssh/dial_errors.h"
#include "ssh/endpoint.h"
#include "ssh/tunnel.h"

namespace ssh {

class Session;

// What Session::Dial gives: a session, or why there is none; and the
// password a person typed on the way, either way.
struct Dialled {
  std::unique_ptr<Session> session;
  std::optional<DialFailure> failure;
  std::optional<std::string> typedPassword;
};

class Session : public DeviceConnection {
 public:
  ~Session() override;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Connects to server (kConnectTimeout for the TCP connection and again for
  // the handshake), checks its host key against config's known-hosts file,
  // and logs in as config.user. Asks config.prompter's person, when there is
  // one, about a new host key and a missing password.
  static Dialled Dial(const Endpoint& server, const ClientConfig& config);

  // Asks the server to connect to remote on our behalf; fails with the
  // server's refusal or libssh's error (ForwardingFailure), or when the
  // server did not answer within kConnectTimeout (ForwardingUnanswered).
  std::optional<DialFailure> OpenDirectTcpip(const Endpoint& remote);

  ssh_session session() const { return session_; }
  ssh_channel channel() const { return channel_; }

  std::unique_ptr<DeviceChannel> StartChannel(const Endpoint& remote, std::string* error) override;

  // The channel OpenDirectTcpip opened, handed over; null when none is open.
  std::unique_ptr<DeviceChannel> TakeChannel() override;

  // The socket of the SSH connection, for waiting on it.
  int fd() const override { return socket_; }

  // Whether the SSH connection is up: false once the server has ended it or
  // it failed.
  bool Alive() const override;

  std::uint64_t BytesReceived() const override { return received_.in_bytes; }

  // For the process that lets another one (its fork) carry on with the
  // session: frees this process's copy of it and closes its socket, telling
  // the server nothing.
  static void LetGo(std::unique_ptr<Session> session);

 private:
  explicit Session(ssh_session session);
  std::optional<DialFailure> Configure(const Endpoint& server, const ClientConfig& config);
  std::optional<DialFailure> Handshake(const Endpoint& server, const AlgorithmChoices& algorithms);

  ssh_session session_;
  ssh_channel channel_ = nullptr;
  // The TCP connection handed to libssh, which does not close a socket it
  // was given; its inode tells whether the number still names it.
  int socket_ = -1;
  ino_t socketInode_ = 0;
  ssh_counter_struct received_{};
};

}  // namespace ssh
