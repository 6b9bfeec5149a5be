#include "ssh/dial_errors.h"

#include <gtest/gtest.h>

namespace ssh {
namespace {

TEST(DialErrors, RefusedLogin) {
  EXPECT_EQ(UnableToAuthenticate({"none", "password"}),
            "ssh: handshake failed: ssh: unable to authenticate, attempted methods [none "
            "password], no supported methods remain");
  EXPECT_EQ(UnableToAuthenticate({"none"}),
            "ssh: handshake failed: ssh: unable to authenticate, attempted methods [none], no "
            "supported methods remain");
}

TEST(DialErrors, ChannelRefusalNamesTheReason) {
  struct Case {
    const char* libssh;
    const char* want;
  };
  const Case cases[] = {
      {"Channel opening failure: channel 43 error (2) open failed",
       "ssh: rejected: connect failed (open failed)"},
      {"Channel opening failure: channel 0 error (1) administratively prohibited: open failed",
       "ssh: rejected: administratively prohibited (administratively prohibited: open failed)"},
      {"Channel opening failure: channel 1 error (3) ", "ssh: rejected: unknown channel type ()"},
      {"Channel opening failure: channel 1 error (4) busy",
       "ssh: rejected: resource shortage (busy)"},
      {"Channel opening failure: channel 1 error (9) odd", "ssh: rejected: unknown reason 9 (odd)"},
      {"Socket error: disconnected", "Socket error: disconnected"},
  };
  for (const Case& c : cases) EXPECT_EQ(ChannelOpenFailure(c.libssh), c.want) << c.libssh;
}

}  // namespace
}  // namespace ssh
