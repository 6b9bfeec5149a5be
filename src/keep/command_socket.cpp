/*
 * Moves bytes between a command's socket and two buffers, one call at a time, and sorts each
 * result into nothing, some or ended.
 */
#include "keep/command_socket.h"

#include <sys/socket.h>

#include <cerrno>

#include "base/system_calls.h"

namespace keep {
namespace {

// The errors after which the socket is still good: nothing moved this time.
bool NothingMoved(int error) {
  return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

}  // namespace

CommandSocket::Moved CommandSocket::Receive() {
  char buffer[16 * 1024];
  const ssize_t n = ::recv(socket_.get(), buffer, sizeof buffer, 0);
  if (n > 0) {
    in_.append(buffer, static_cast<std::size_t>(n));
    return Moved::kSome;
  }
  // A result of 0 means that the command closed its end, so it falls through to kEnded.
  if (n < 0 && NothingMoved(errno)) return Moved::kNothing;
  return Moved::kEnded;
}

CommandSocket::Moved CommandSocket::Send() {
  // Sending zero bytes could return 0, which would be taken for the end below.
  if (held() == 0) return Moved::kNothing;
  const ssize_t n = system_calls::SendWithoutSignal(socket_.get(), out_.data() + sent_, held());
  if (n > 0) {
    sent_ += static_cast<std::size_t>(n);
    return Moved::kSome;
  }
  if (n < 0 && NothingMoved(errno)) return Moved::kNothing;
  return Moved::kEnded;
}

void CommandSocket::Queue(std::string_view bytes) {
  Compact();
  out_ += bytes;
}

// Written bytes stay in front until all are out: after 4 of 10, sent_ is 4 and held() is 6.
void CommandSocket::Compact() {
  if (sent_ != out_.size()) return;
  out_.clear();
  sent_ = 0;
}

}  // namespace keep
