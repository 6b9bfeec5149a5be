// Channel: one direct-tcpip channel of an SSH connection, driven without
// blocking, so that one thread can serve many channels of one connection:
// each call moves only what the channel can take or give at once
// (ssh/device_connection.h).
//
// libssh sessions are not safe for use from two threads: a Channel and its
// session are used by one thread only.
#pragma once

#include <libssh/libssh.h>

#include <cstddef>
#include <memory>
#include <string>

#include "ssh/device_connection.h"
#include "ssh/endpoint.h"

namespace ssh {

class Channel : public DeviceChannel {
 public:
  // Takes over an open channel; closes and frees it when destroyed.
  Channel(ssh_session session, ssh_channel channel) : session_(session), channel_(channel) {}
  ~Channel() override;
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // Asks the server for a new channel to remote; ContinueOpening tells when
  // it is open. Null when libssh cannot make one (error says why).
  static std::unique_ptr<Channel> StartOpening(ssh_session session, const Endpoint& remote,
                                               std::string* error);

  Opening ContinueOpening(std::string* error) override;
  long ReadSome(char* data, std::size_t size) override;
  long WriteSome(const char* data, std::size_t size) override;

  // Tells the server that no more data comes this way; false on failure.
  bool SendEof();

  bool Open() const;

 private:
  ssh_session session_;
  ssh_channel channel_;
  Endpoint remote_;
};

}  // namespace ssh
