// MessageLink: one connection to the database, local to this machine (the
// tunnel's port on loopback, or a kept connection's socket), that carries
// whole wire-protocol messages, each wait bounded by a deadline. It reads
// what the device sends as untrusted: a message's length is checked against
// the largest the server allows before anything is taken for it, and the
// buffer grows only with the bytes that actually arrive.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "db/failure.h"

namespace db {

// Where the database is reached: a Unix socket (a kept connection) when
// socketPath is set, else TCP port on 127.0.0.1 (the tunnel's).
struct ServerAddress {
  std::string socketPath;
  int port = 0;

  // "127.0.0.1:38775" or the socket's path, for messages.
  std::string Text() const;
};

using Deadline = std::chrono::steady_clock::time_point;

class MessageLink {
 public:
  ~MessageLink();
  MessageLink(const MessageLink&) = delete;
  MessageLink& operator=(const MessageLink&) = delete;

  // Connects to address by deadline. Fails as kUnreachable ("cannot connect
  // to the device's database at 127.0.0.1:38775: Connection refused") or, at
  // the deadline, as kHandshakeTimedOut with limit.
  static Fallible<std::unique_ptr<MessageLink>> Open(const ServerAddress& address,
                                                     Deadline deadline,
                                                     std::chrono::milliseconds limit);

  // Sends message whole by deadline. Fails as kClosed when the peer has
  // gone, kTimedOut (with limit) at the deadline, kBroken otherwise.
  Fallible<bool> Send(std::string_view message, Deadline deadline, std::chrono::milliseconds limit);

  // The next whole message, header included, valid until the next call.
  // Fails as Send does, and as kUnreadable when its header claims a length
  // below a header's or above longest.
  Fallible<std::string_view> Receive(std::int32_t longest, Deadline deadline,
                                     std::chrono::milliseconds limit);

 private:
  explicit MessageLink(int socket) : socket_(socket) {}

  // Reads until buffer_ holds `size` bytes.
  Fallible<bool> Fill(std::size_t size, Deadline deadline, std::chrono::milliseconds limit);

  int socket_;
  std::string buffer_;  // the last message; its capacity is reused
};

}  // namespace db
