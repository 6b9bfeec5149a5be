// TCP ports at both ends of their range where they are used: 1 to 65535 for
// dialling the SSH server, 0 to 65535 for listening (0: the system picks).
// Only loopback addresses are dialled.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <limits>
#include <string>
#include <thread>

#include "ssh/dial_tcp.h"
#include "ssh/tunnel.h"

namespace ssh {
namespace {

Endpoint Loopback(int32_t port) {
  return Endpoint{"127.0.0.1", port, "root"};
}

class DialOutOfRange : public testing::TestWithParam<int32_t> {};

TEST_P(DialOutOfRange, FailsBeforeDialling) {
  const int32_t port = GetParam();
  Result<int> dialled = DialTcp(Loopback(port));
  ASSERT_FALSE(dialled.ok());
  EXPECT_EQ(dialled.status().message(), "ssh: cannot connect to 127.0.0.1:" + std::to_string(port) +
                                            ": invalid port " + std::to_string(port));
}

INSTANTIATE_TEST_SUITE_P(Ports, DialOutOfRange,
                         testing::Values(0, 65536, -1, std::numeric_limits<int32_t>::min(),
                                         std::numeric_limits<int32_t>::max()));

// The first and last ports are dialled: whether anything answers there does
// not matter, only that the port itself is not refused.
TEST(DialInRange, FirstAndLastPortAreDialled) {
  for (int32_t port : {1, 65535}) {
    Result<int> dialled = DialTcp(Loopback(port));
    if (dialled.ok()) {
      ::close(dialled.value());
      continue;
    }
    const std::string refused = "invalid port " + std::to_string(port);
    EXPECT_EQ(dialled.status().message().find(refused), std::string::npos)
        << dialled.status().message();
  }
}

std::shared_ptr<SSHTunnel> TunnelListeningOn(int32_t port) {
  auto tunnel = NewSSHTunnel("user@127.0.0.1:1", Password("unused"), "127.0.0.1:27117");
  tunnel->Local = Loopback(port);
  return tunnel;
}

TEST(ListenRange, PastTheLastPortIsRefused) {
  for (int32_t port : {65536, std::numeric_limits<int32_t>::max()}) {
    auto tunnel = TunnelListeningOn(port);
    EXPECT_EQ(tunnel->Start().message(),
              "listen tcp 127.0.0.1:" + std::to_string(port) + ": invalid port");
  }
}

// The last port is a port like any other: listening there either works or
// fails because something else holds it.
TEST(ListenRange, LastPortIsAccepted) {
  auto tunnel = TunnelListeningOn(65535);
  // Start serves until the process ends; the test only waits for the bind.
  std::thread([tunnel] { (void)tunnel->Start(); }).detach();
  Result<int> port = tunnel->WaitListening();
  if (port.ok()) {
    EXPECT_EQ(port.value(), 65535);
  } else {
    EXPECT_EQ(port.status().message(), "listen tcp 127.0.0.1:65535: Address already in use");
  }
}

}  // namespace
}  // namespace ssh
