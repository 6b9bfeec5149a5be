#include "ssh/pump.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>


namespace ssh {
namespace {

// Large enough that a bulk transfer moves in few system calls and packets.
constexpr size_t kBufferSize = 256 * 1024;

// Bytes read from one side and not yet written to the other.
struct Direction {
  std::vector<char> buffer = std::vector<char>(kBufferSize);
  size_t begin = 0;
  size_t end = 0;
  bool done = false;

  bool pending() const { return begin < end; }
  size_t size() const { return end - begin; }
  const char* data() const { return buffer.data() + begin; }
  void filled(size_t n) { begin = 0, end = n; }
};

// What the loop waits for when no step made progress.
struct Wants {
  bool socketIn = false;
  bool socketOut = false;
  bool session = false;
};

class Pumper {
 public:
  Pumper(ssh_session session, ssh_channel channel, int socket, const CopyFailed& copyFailed)
      : session_(session), channel_(channel), socket_(socket), copyFailed_(copyFailed) {}

  void Run() {
    int flags = ::fcntl(socket_, F_GETFL);
    if (flags >= 0) ::fcntl(socket_, F_SETFL, flags | O_NONBLOCK);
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
  bool ReadChannel(Wants& wants) {
    if (down_.done || down_.pending()) return false;
    // Also takes in whatever packets wait on the session, window changes
    // included, so this runs before each wait on the session.
    int n = ssh_channel_read_nonblocking(channel_, down_.buffer.data(),
                                         static_cast<uint32_t>(down_.buffer.size()), 0);
    if (n > 0) {
      down_.filled(static_cast<size_t>(n));
      return true;
    }
    if (n == SSH_EOF ||
        (n == 0 && (ssh_channel_is_eof(channel_) || !ssh_channel_is_open(channel_)))) {
      ::shutdown(socket_, SHUT_WR);
      down_.done = true;
      return true;
    }
    if (n == 0) {
      wants.session = true;
      return false;
    }
    // The channel is gone for good (the server or the connection to it died):
    // tell the client as at the end of data, or it waits for a reply forever.
    ::shutdown(socket_, SHUT_WR);
    Fail(down_, ssh_get_error(session_));
    return true;
  }

  bool WriteSocket(Wants& wants) {
    if (down_.done || !down_.pending()) return false;
    ssize_t n = ::send(socket_, down_.data(), down_.size(), MSG_NOSIGNAL);
    if (n > 0) {
      down_.begin += static_cast<size_t>(n);
      return true;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      wants.socketOut = true;
      return false;
    }
    if (n < 0 && errno == EINTR) return true;
    Fail(down_, std::strerror(errno));
    return true;
  }

  bool ReadSocket(Wants& wants) {
    if (up_.done || up_.pending()) return false;
    if (localEof_) {
      if (ssh_channel_send_eof(channel_) == SSH_ERROR) {
        Fail(up_, ssh_get_error(session_));
      } else {
        up_.done = true;
      }
      return true;
    }
    ssize_t n = ::recv(socket_, up_.buffer.data(), up_.buffer.size(), 0);
    if (n > 0) {
      up_.filled(static_cast<size_t>(n));
      return true;
    }
    if (n == 0) {
      localEof_ = true;
      return true;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      wants.socketIn = true;
      return false;
    }
    if (errno == EINTR) return true;
    Fail(up_, std::strerror(errno));
    return true;
  }

  bool WriteChannel(Wants& wants) {
    if (up_.done || !up_.pending()) return false;
    uint32_t window = ssh_channel_window_size(channel_);
    if (window == 0 && !down_.done) {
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
    int n = ssh_channel_write(channel_, up_.data(), length);
    if (n == SSH_ERROR) {
      Fail(up_, ssh_get_error(session_));
      return true;
    }
    if (n > 0) {
      up_.begin += static_cast<size_t>(n);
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
    if (wants.session) fds[count++] = {ssh_get_fd(session_), POLLIN, 0};
    if (count == 0) return false;
    while (::poll(fds, count, -1) < 0) {
      if (errno != EINTR) return false;
    }
    return true;
  }

  void Fail(Direction& direction, const std::string& error) {
    direction.done = true;
    direction.begin = direction.end = 0;
    copyFailed_(error);
  }

  ssh_session session_;
  ssh_channel channel_;
  int socket_;
  const CopyFailed& copyFailed_;
  Direction up_;    // socket -> channel
  Direction down_;  // channel -> socket
  bool localEof_ = false;
};

}  // namespace

void Pump(ssh_session session, ssh_channel channel, int socket, const CopyFailed& copyFailed) {
  Pumper(session, channel, socket, copyFailed).Run();
}

}  // namespace ssh
