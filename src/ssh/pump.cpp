#include "ssh/pump.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "base/readiness.h"
#include "base/system_calls.h"
#include "ssh/library.h"

namespace ssh {
namespace {

// Large enough that a bulk transfer moves in few system calls.
constexpr size_t kBufferSize = 256 * 1024;

// Bytes read from one side and not yet written to the other. Reading appends
// at `end`, writing takes from `begin`; the buffer rewinds once emptied.
struct Direction {
  std::vector<char> buffer = std::vector<char>(kBufferSize);
  size_t begin = 0;
  size_t end = 0;
  bool sourceEnded = false;  // nothing more will be appended
  bool done = false;         // ended, and everything appended was written

  bool pending() const { return begin < end; }
  size_t size() const { return end - begin; }
  const char* data() const { return buffer.data() + begin; }
  char* space() { return buffer.data() + end; }
  size_t spaceLeft() const { return buffer.size() - end; }
  void consumed(size_t n) {
    begin += n;
    if (begin == end) begin = end = 0;
  }
  // Moves what is left to the front once the free tail runs short, so a
  // slow reader on the other side never shrinks the reads to a trickle.
  void makeRoom() {
    if (begin == 0 || spaceLeft() >= buffer.size() / 4) return;
    std::memmove(buffer.data(), buffer.data() + begin, size());
    end -= begin;
    begin = 0;
  }
};

// What the loop waits for when no step made progress.
struct Wants {
  bool socketIn = false;
  bool socketOut = false;
  bool session = false;
};

class Pumper {
 public:
  Pumper(const Session& session, int socket, const CopyFailed& copyFailed)
      : counted_(session),
        session_(session.session()),
        channel_(session.channel()),
        socket_(socket),
        copyFailed_(copyFailed) {}

  void Run() {
    (void)SetNonBlocking(socket_);
    while (!(up_.done && down_.done)) {
      Wants wants;
      bool progress;
      progress = ReadChannel(wants);
      progress |= WriteSocket(wants);
      progress |= ReadSocket(wants);
      progress |= WriteChannel(wants);
      if (!progress && !Wait(wants)) return;
    }
  }

 private:
  // Takes in everything the session has ready, up to the buffer's space, so
  // that one write to the socket carries many SSH packets.
  bool ReadChannel(Wants& wants) {
    if (down_.sourceEnded) return false;
    down_.makeRoom();
    bool progress = false;
    while (down_.spaceLeft() > 0) {
      // The byte count read from the SSH socket tells whether the session
      // is drained, without a system call of our own.
      uint64_t before = counted_.BytesReceived();
      // Also takes in whatever packets wait on the session, window changes
      // included, so this runs before each wait on the session.
      int n = Libssh().ssh_channel_read_nonblocking(channel_, down_.space(),
                                                    static_cast<uint32_t>(down_.spaceLeft()), 0);
      if (n > 0) {
        down_.end += static_cast<size_t>(n);
        progress = true;
        continue;
      }
      if (n == SSH_EOF || (n == 0 && (Libssh().ssh_channel_is_eof(channel_) ||
                                      !Libssh().ssh_channel_is_open(channel_)))) {
        down_.sourceEnded = true;
        return true;
      }
      if (n == 0) {
        // A partial packet arrived: more of it may already be waiting.
        if (counted_.BytesReceived() != before) continue;
        wants.session = true;
        return progress;
      }
      // The channel is gone for good (the server or the connection to it
      // died): what was read still goes out, then the client learns of the
      // end as at the end of data, or it would wait for a reply forever.
      down_.sourceEnded = true;
      channelError_ = Libssh().ssh_get_error(session_);
      return true;
    }
    return progress;
  }

  bool WriteSocket(Wants& wants) {
    if (down_.done) return false;
    if (!down_.pending()) {
      if (!down_.sourceEnded) return false;
      if (channelError_) copyFailed_(CopySide::kDevice, *channelError_);
      ::shutdown(socket_, SHUT_WR);
      down_.done = true;
      return true;
    }
    ssize_t n = system_calls::SendWithoutSignal(socket_, down_.data(), down_.size());
    if (n > 0) {
      down_.consumed(static_cast<size_t>(n));
      return true;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      wants.socketOut = true;
      return false;
    }
    if (n < 0 && errno == EINTR) return true;
    down_.sourceEnded = true;
    Fail(down_, CopySide::kClient, std::strerror(errno));
    return true;
  }

  bool ReadSocket(Wants& wants) {
    if (up_.done || up_.pending()) return false;
    if (up_.sourceEnded) {
      if (Libssh().ssh_channel_send_eof(channel_) == SSH_ERROR) {
        Fail(up_, CopySide::kDevice, Libssh().ssh_get_error(session_));
      } else {
        up_.done = true;
      }
      return true;
    }
    if (!socketReadable_) {
      wants.socketIn = true;
      return false;
    }
    ssize_t n = ::recv(socket_, up_.space(), up_.spaceLeft(), 0);
    if (n > 0) {
      up_.end += static_cast<size_t>(n);
      return true;
    }
    if (n == 0) {
      up_.sourceEnded = true;
      return true;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // Asking again before poll says so would only cost a system call.
      socketReadable_ = false;
      wants.socketIn = true;
      return false;
    }
    if (errno == EINTR) return true;
    Fail(up_, CopySide::kClient, std::strerror(errno));
    return true;
  }

  bool WriteChannel(Wants& wants) {
    if (up_.done || !up_.pending()) return false;
    uint32_t window = Libssh().ssh_channel_window_size(channel_);
    if (window == 0 && !down_.sourceEnded) {
      // The window opens when the server says so; reading the channel takes
      // that message in, so wait with the reading side rather than block
      // here while data for the socket piles up.
      if (!down_.pending()) wants.session = true;
      return false;
    }
    // With the channel's input finished, nothing else needs this thread:
    // a blocking write that waits for the window is fine.
    uint32_t length =
        static_cast<uint32_t>(window == 0 ? up_.size() : std::min<size_t>(window, up_.size()));
    int n = Libssh().ssh_channel_write(channel_, up_.data(), length);
    if (n == SSH_ERROR) {
      Fail(up_, CopySide::kDevice, Libssh().ssh_get_error(session_));
      return true;
    }
    if (n > 0) {
      up_.consumed(static_cast<size_t>(n));
      return true;
    }
    wants.session = true;
    return false;
  }

  bool Wait(const Wants& wants) {
    pollfd fds[2];
    nfds_t count = 0;
    short socketEvents =
        static_cast<short>((wants.socketIn ? POLLIN : 0) | (wants.socketOut ? POLLOUT : 0));
    if (socketEvents != 0) fds[count++] = {socket_, socketEvents, 0};
    if (wants.session) {
      const int fd = Libssh().ssh_get_fd(session_);
      // An SSH server that forwards without TCP_NODELAY holds the short
      // last packet of a reply until what it sent before is acknowledged,
      // and the kernel delays that acknowledgement (up to 40 ms) while this
      // side has nothing to send: once request and reply settle into turns,
      // every round trip paid it. Quick acknowledgement is not kept by the
      // kernel, so it is asked for before each wait.
      system_calls::AcknowledgeAtOnce(fd);
      fds[count++] = {fd, POLLIN, 0};
    }
    if (count == 0) return false;
    while (::poll(fds, count, -1) < 0) {
      if (errno != EINTR) return false;
    }
    // An error or hang-up on the socket is learnt from the next recv.
    if (socketEvents != 0 && (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
      socketReadable_ = true;
    }
    return true;
  }

  void Fail(Direction& direction, CopySide side, const std::string& error) {
    direction.done = true;
    direction.begin = direction.end = 0;
    copyFailed_(side, error);
  }

  const Session& counted_;
  ssh_session session_;
  ssh_channel channel_;
  int socket_;
  const CopyFailed& copyFailed_;
  Direction up_;    // socket -> channel
  Direction down_;  // channel -> socket
  bool socketReadable_ = true;
  std::optional<std::string> channelError_;  // why the channel ended, if it failed
};

}  // namespace

void Pump(const Session& session, int socket, const CopyFailed& copyFailed) {
  Pumper(session, socket, copyFailed).Run();
}

}  // namespace ssh
