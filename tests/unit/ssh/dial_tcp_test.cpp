#include "ssh/dial_tcp.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ssh {
namespace {

// A listening loopback socket; its port in port.
int Listener(int& port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(fd, 1) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return -1;
  }
  port = ntohs(address.sin_port);
  return fd;
}

int NoDelay(int fd) {
  int value = -1;
  socklen_t length = sizeof value;
  if (::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &value, &length) != 0) return -1;
  return value;
}

// Small writes (each request of the tunnel) go out at once rather than
// waiting for the acknowledgement of the last one.
TEST(DialTcp, TheConnectionSendsSmallWritesAtOnce) {
  int port = 0;
  int listener = Listener(port);
  ASSERT_GE(listener, 0);
  Result<int> dialled = DialTcp(Endpoint{"127.0.0.1", port, "root"});
  ASSERT_TRUE(dialled.ok()) << dialled.status().message();
  EXPECT_EQ(NoDelay(dialled.value()), 1);
  ::close(dialled.value());
  ::close(listener);
}

TEST(SendAtOnce, SetsNoDelayOnATcpSocket) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(NoDelay(fd), 0);
  SendAtOnce(fd);
  EXPECT_EQ(NoDelay(fd), 1);
  ::close(fd);
}

}  // namespace
}  // namespace ssh
