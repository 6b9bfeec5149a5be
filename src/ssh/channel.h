// Channel: one direct-tcpip channel of an SSH connection, driven without
// blocking, so that one thread can serve many channels of one connection:
// each call moves only what the channel can take or give at once.
//
// libssh sessions are not safe for use from two threads: a Channel and its
// session are used by one thread only.
#pragma once

#include <libssh/libssh.h>

#include <cstddef>
#include <memory>
#include <string>

#include "ssh/endpoint.h"

namespace ssh {

class Channel {
 public:
  enum class Opening { kPending, kOpen, kFailed };
  // What ReadSome found when it read nothing.
  static constexpr long kNothingYet = 0;
  static constexpr long kEnded = -1;  // the server's end of data, or the channel closed

  // Takes over an open channel; closes and frees it when destroyed.
  Channel(ssh_session session, ssh_channel channel) : session_(session), channel_(channel) {}
  ~Channel();
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // Asks the server for a new channel to remote; ContinueOpening tells when
  // it is open. Null when libssh cannot make one (error says why).
  static std::unique_ptr<Channel> StartOpening(ssh_session session, const Endpoint& remote,
                                               std::string* error);

  // Goes on with the opening (without blocking) once the server may have
  // answered; on kFailed, error holds the server's refusal or libssh's words.
  Opening ContinueOpening(std::string* error);

  // Takes in what the session has received, and copies up to size bytes of
  // this channel's data: the count, kNothingYet, or kEnded.
  long ReadSome(char* data, std::size_t size);

  // Sends as much of data as the server's window takes now: the count sent
  // (0 when the window is shut), or -1 when the channel failed.
  long WriteSome(const char* data, std::size_t size);

  // Tells the server that no more data comes this way; false on failure.
  bool SendEof();

  bool Open() const;

 private:
  ssh_session session_;
  ssh_channel channel_;
  Endpoint remote_;
};

}  // namespace ssh
