#include "ssh/dial_tcp.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include "../support/loopback_listener.h"

namespace ssh {
namespace {

int NoDelay(int fd) {
  int value = -1;
  socklen_t length = sizeof value;
  if (::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &value, &length) != 0) return -1;
  return value;
}

// Small writes (each request of the tunnel) go out at once rather than
// waiting for the acknowledgement of the last one.
TEST(DialTcp, TheConnectionSendsSmallWritesAtOnce) {
  LoopbackListener listener;
  ASSERT_GE(listener.fd(), 0);
  Result<int> dialled = DialTcp(Endpoint{"127.0.0.1", listener.port(), "root"});
  ASSERT_TRUE(dialled.ok()) << dialled.status().message();
  EXPECT_EQ(NoDelay(dialled.value()), 1);
  ::close(dialled.value());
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
