/*
 * Carries whole messages over a non-blocking stream socket. Open connects and hands out the link,
 * then Send and Receive each try the system call first and wait for readiness only when it cannot
 * proceed. One deadline spans all the waits of a call, while limit is only carried into the
 * timeout failure. Receive calls Fill twice on the shared buffer_, for the header and then for the
 * rest, and returns a view into that buffer.
 */
#include "db/message_link.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/readiness.h"
#include "base/system_calls.h"
#include "wire/message.h"

namespace db {
namespace {

// What a read asks the system for at most: large enough that a batch of
// half a megabyte takes a few calls, small enough that a message that
// claims much and sends little costs little.
constexpr std::size_t kReadChunk = 256 << 10;

Failure Failed(Failure::Kind kind, std::string detail = "",
               std::chrono::milliseconds limit = std::chrono::milliseconds(0)) {
  return Failure{kind, std::move(detail), limit};
}

// Waits until socket is ready for events or deadline passes; false at the
// deadline (a failed wait is not: the next call reports the fault).
bool WaitFor(int socket, short events, Deadline deadline) {
  return WaitReady(socket, events, deadline) != Readiness::kTimedOut;
}

// A failed read or write: a peer that has gone ends the connection, any
// other fault is told in the system's words.
Failure Fault(int error) {
  if (error == ECONNRESET || error == EPIPE || error == ENOTCONN) {
    return Failed(Failure::Kind::kClosed);
  }
  return Failed(Failure::Kind::kBroken, std::strerror(error));
}

// Keeps connect's own convention, -1 with errno set, for a path that does not fit as well, so Open
// handles both failures alike.
int Connect(int socket, const ServerAddress& address) {
  if (!address.socketPath.empty()) {
    sockaddr_un local{};
    if (!LocalSocketAddress(address.socketPath, local)) {
      errno = ENAMETOOLONG;
      return -1;
    }
    return ::connect(socket, reinterpret_cast<const sockaddr*>(&local), sizeof local);
  }
  sockaddr_in loopback{};
  loopback.sin_family = AF_INET;
  loopback.sin_port = htons(static_cast<std::uint16_t>(address.port));
  loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return ::connect(socket, reinterpret_cast<const sockaddr*>(&loopback), sizeof loopback);
}

}  // namespace

std::string ServerAddress::Text() const {
  if (!socketPath.empty()) return socketPath;
  return "127.0.0.1:" + std::to_string(port);
}

MessageLink::~MessageLink() {
  ::close(socket_);
}

Fallible<std::unique_ptr<MessageLink>> MessageLink::Open(const ServerAddress& address,
                                                         Deadline deadline,
                                                         std::chrono::milliseconds limit) {
  // Connect makes the same test on socketPath; the two must agree, or the socket would be given an
  // address of another family.
  const int family = address.socketPath.empty() ? AF_INET : AF_UNIX;
  const int socket = system_calls::OpenSocket(family, SOCK_STREAM, 0);
  const auto unreachable = [&address](int error) {
    return Failed(Failure::Kind::kUnreachable, "cannot connect to the device's database at " +
                                                   address.Text() + ": " + std::strerror(error));
  };
  if (socket < 0) return unreachable(errno);
  // From here the link owns the socket, so each early return below closes it through the
  // destructor.
  std::unique_ptr<MessageLink> link(new MessageLink(socket));
  if (!SetNonBlocking(socket)) return unreachable(errno);
  if (family == AF_INET) {
    // Each request is a small write the answer waits on: never held back.
    const int on = 1;
    (void)::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  if (Connect(socket, address) == 0) return link;
  if (errno != EINPROGRESS && errno != EAGAIN && errno != EINTR) return unreachable(errno);
  if (!WaitFor(socket, POLLOUT, deadline))
    return Failed(Failure::Kind::kHandshakeTimedOut, "", limit);
  // For a connection left in progress, writability says only that the attempt has ended; SO_ERROR
  // tells how, for example with ECONNREFUSED.
  int error = 0;
  socklen_t length = sizeof error;
  if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
  if (error != 0) return unreachable(error);
  return link;
}

// A failure may come after part of the message has gone, and the result does not say how much. An
// empty message succeeds without a call.
Fallible<bool> MessageLink::Send(std::string_view message, Deadline deadline,
                                 std::chrono::milliseconds limit) {
  while (!message.empty()) {
    const ssize_t sent = system_calls::SendWithoutSignal(socket_, message.data(), message.size());
    if (sent > 0) {
      // The system may accept only part: if it takes 60 of 100 bytes, the next round offers the
      // last 40.
      message.remove_prefix(static_cast<std::size_t>(sent));
      continue;
    }
    if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return Fault(errno);
    if (!WaitFor(socket_, POLLOUT, deadline)) return Failed(Failure::Kind::kTimedOut, "", limit);
  }
  return true;
}

// Here size is the total buffer_ is to reach, not an amount to add, and nothing beyond it is read,
// so bytes of a following message stay in the socket.
Fallible<bool> MessageLink::Fill(std::size_t size, Deadline deadline,
                                 std::chrono::milliseconds limit) {
  while (buffer_.size() < size) {
    const std::size_t had = buffer_.size();
    // Grows by one chunk at most beyond what has arrived: for 600 KiB the calls ask for up to 256,
    // 256 and 88 KiB when each is filled.
    buffer_.resize(had + std::min(size - had, kReadChunk));
    const ssize_t got = ::recv(socket_, buffer_.data() + had, buffer_.size() - had, 0);
    // Cuts the buffer back to the bytes received, none on an error. The tests below still read
    // recv's errno, so nothing that sets it may come in between.
    buffer_.resize(had + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
    if (got > 0) continue;
    // The peer has ended the stream before size was reached, possibly in the middle of a message.
    if (got == 0) return Failed(Failure::Kind::kClosed);
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return Fault(errno);
    if (!WaitFor(socket_, POLLIN, deadline)) return Failed(Failure::Kind::kTimedOut, "", limit);
  }
  return true;
}

Fallible<std::string_view> MessageLink::Receive(std::int32_t longest, Deadline deadline,
                                                std::chrono::milliseconds limit) {
  // Without this, Fill would count the previous message's bytes as already read.
  buffer_.clear();
  if (Fallible<bool> header = Fill(wire::kHeaderSize, deadline, limit); !header.ok()) {
    return header.failure();
  }
  const std::int32_t length = wire::Int32At(buffer_, 0);
  // The length counts the header itself. This test also stops negative values before the cast to
  // size_t below, where they would turn huge.
  if (length < static_cast<std::int32_t>(wire::kHeaderSize)) {
    return Failed(Failure::Kind::kUnreadable, "a message whose length, " + std::to_string(length) +
                                                  " bytes, is below a header's 16");
  }
  if (length > longest) {
    return Failed(Failure::Kind::kUnreadable, "a message of " + std::to_string(length) +
                                                  " bytes, more than the " +
                                                  std::to_string(longest) + " it allows");
  }
  // The header is already in buffer_, so a length of 100 reads 84 more bytes, and a message that
  // is only a header reads none.
  if (Fallible<bool> rest = Fill(static_cast<std::size_t>(length), deadline, limit); !rest.ok()) {
    return rest.failure();
  }
  return std::string_view(buffer_);
}

}  // namespace db
