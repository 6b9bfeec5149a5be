// LoopbackListener: a TCP socket listening on a loopback port that the
// system picks, for tests that connect to something real on this machine
// without reaching anything beyond it.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

class LoopbackListener {
 public:
  // The socket comes from openSocket, socket(2) unless a test checks a
  // function of its own that makes sockets. fd() is -1 when any step
  // failed (errno tells why).
  explicit LoopbackListener(int (*openSocket)(int, int, int) = ::socket) {
    fd_ = openSocket(AF_INET, SOCK_STREAM, 0);
    address_.sin_family = AF_INET;
    address_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address_;
    if (fd_ >= 0 && (::bind(fd_, Address(), length) != 0 || ::listen(fd_, 1) != 0 ||
                     ::getsockname(fd_, Address(), &length) != 0)) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~LoopbackListener() {
    if (fd_ >= 0) ::close(fd_);
  }
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  int fd() const { return fd_; }
  int port() const { return ntohs(address_.sin_port); }

  // A new connection to the listener, which the caller closes; -1 on failure.
  int Connect() const {
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    if (client < 0) return -1;
    if (::connect(client, reinterpret_cast<const sockaddr*>(&address_), sizeof address_) != 0) {
      ::close(client);
      return -1;
    }
    return client;
  }

 private:
  sockaddr* Address() { return reinterpret_cast<sockaddr*>(&address_); }

  int fd_ = -1;
  sockaddr_in address_{};
};
