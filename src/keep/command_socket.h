// CommandSocket: one command's connection to the keeper's socket, moved
// without blocking: what the command sent that is not used yet, and what
// waits to be written to it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "base/descriptor.h"

namespace keep {

class CommandSocket {
 public:
  // What one read or write came to.
  enum class Moved { kNothing, kSome, kEnded };

  explicit CommandSocket(Descriptor socket) : socket_(std::move(socket)) {}

  // Reads once what the command sent, onto the end of received(): kEnded
  // when the command closed its connection or the socket failed.
  Moved Receive();

  // Writes what waits for the command, as far as the socket takes it now:
  // kEnded when the socket failed.
  Moved Send();

  // What the command sent and its reader has not taken yet: the reader
  // takes from the front.
  std::string& received() { return in_; }
  const std::string& received() const { return in_; }

  // Queues bytes for the command.
  void Queue(std::string_view bytes);

  // Lets read(data, size) put up to most bytes more on the queue for the
  // command; keeps the count it gives (none when it gives 0 or less) and
  // returns it.
  template <typename Read>
  long QueueFrom(std::size_t most, Read read) {
    Compact();
    const std::size_t before = out_.size();
    out_.resize(before + most);
    const long n = read(out_.data() + before, most);
    out_.resize(before + static_cast<std::size_t>(n > 0 ? n : 0));
    return n;
  }

  // What waits for the command, oldest first.
  std::string_view queued() const { return std::string_view(out_).substr(sent_); }
  std::size_t held() const { return out_.size() - sent_; }

  int fd() const { return socket_.get(); }

 private:
  // Drops what was written, once all of it was.
  void Compact();

  Descriptor socket_;
  std::string in_;
  std::string out_;
  std::size_t sent_ = 0;  // of out_, written already
};

}  // namespace keep
