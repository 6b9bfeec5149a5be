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

TEST(DialErrors, RefusedLoginNamesTheNextStep) {
  struct Case {
    std::vector<std::string> tried;
    std::vector<std::string> offered;
    PasswordOrigin password;
    const char* step;
  };
  const Case cases[] = {
      {{"none", "password"},
       {"password"},
       {"UDM_SSH_PASSWORD", true},
       "the password from UDM_SSH_PASSWORD was not accepted"},
      {{"none", "keyboard-interactive"},
       {"publickey", "keyboard-interactive"},
       {".env", true},
       "the password from .env was not accepted"},
      {{"none", "password"},
       {"password"},
       {"", true},
       "no password is set: give it with --password, UDM_SSH_PASSWORD or .env"},
      {{"none", "password"},
       {"password"},
       {"the prompt", true},
       "the password typed at the prompt was not accepted"},
      // Never tried, so where it came from does not matter.
      {{"none", "publickey"},
       {"publickey"},
       {"--password", false},
       "the server accepts only [publickey], and no key offered was accepted"},
  };
  for (const Case& c : cases) {
    DialFailure failure = RefusedLogin("root@10.0.0.1:22", c.tried, c.offered, c.password);
    EXPECT_EQ(failure.logText, UnableToAuthenticate(c.tried));
    std::string methods = c.tried.size() == 2 ? c.tried[0] + " " + c.tried[1] : c.tried[0];
    EXPECT_EQ(failure.explanation, "ssh: root@10.0.0.1:22 refused the login (attempted methods [" +
                                       methods + "]); " + c.step);
  }
}

}  // namespace
}  // namespace ssh
