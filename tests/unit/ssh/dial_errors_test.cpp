#include "ssh/dial_errors.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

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

std::string Bracketed(const std::vector<std::string>& methods) {
  std::string text;
  for (const std::string& method : methods) text += (text.empty() ? "" : " ") + method;
  return "[" + text + "]";
}

void ExpectSteps(const std::vector<std::pair<LoginAttempts, const char*>>& cases) {
  for (const auto& [attempts, step] : cases) {
    DialFailure failure = RefusedLogin("root@10.0.0.1:22", attempts);
    EXPECT_EQ(failure.logText, UnableToAuthenticate(attempts.tried));
    EXPECT_EQ(failure.explanation, "ssh: root@10.0.0.1:22 refused the login (attempted methods " +
                                       Bracketed(attempts.tried) + "); " + step);
  }
}

TEST(DialErrors, RefusedLoginNamesTheNextStep) {
  ExpectSteps({
      {{{"none", "password"}, {}, {"password"}, {"UDM_SSH_PASSWORD", true, false}, {}},
       "the password from UDM_SSH_PASSWORD was not accepted"},
      {{{"none", "keyboard-interactive"},
        {},
        {"publickey", "keyboard-interactive"},
        {".env", true, false},
        {}},
       "the password from .env was not accepted"},
      {{{"none", "password"}, {}, {"password"}, {"", true, false}, {}},
       "no password is set: give it with --password, UDM_SSH_PASSWORD or .env"},
      {{{"none", "password"}, {}, {"password"}, {"the prompt", true, false}, {}},
       "the password typed at the prompt was not accepted"},
      // Never tried, so where it came from does not matter.
      {{{"none", "publickey"}, {}, {"publickey"}, {"--password", false, false}, {}},
       "the server accepts only [publickey], and no key offered was accepted"},
  });
}

// A step the server took is named as taken, never as refused.
TEST(DialErrors, RefusedLoginAfterPartialSuccess) {
  ExpectSteps({
      {{{"none", "password"}, {"password"}, {"publickey"}, {"UDM_SSH_PASSWORD", true, true}, {}},
       "the password from UDM_SSH_PASSWORD was accepted, but the server also requires "
       "[publickey], and no key offered was accepted"},
      {{{"none", "publickey", "keyboard-interactive"},
        {"publickey"},
        {"keyboard-interactive"},
        {".env", true, false},
        {}},
       "a key was accepted, but the server also requires [keyboard-interactive], and the "
       "password from .env was not accepted"},
      {{{"none", "publickey", "password"}, {"publickey"}, {"password"}, {"", true, false}, {}},
       "a key was accepted, but the server also requires [password], and no password is set: "
       "give it with --password, UDM_SSH_PASSWORD or .env"},
      // Nothing we hold fits what remains.
      {{{"none", "publickey"}, {"publickey"}, {"hostbased"}, {"--password", false, false}, {}},
       "a key was accepted, but the server also requires [hostbased]"},
      {{{"none", "publickey", "password", "publickey"},
        {"publickey", "password"},
        {"publickey"},
        {"UDM_SSH_PASSWORD", true, true},
        {}},
       "a key and the password from UDM_SSH_PASSWORD were accepted, but the server also requires "
       "[publickey], and no key offered was accepted"},
      {{{"none", "keyboard-interactive", "publickey"},
        {"keyboard-interactive"},
        {"publickey"},
        {"the prompt", true, true},
        {"/home/ann/.ssh/id_ed25519"}},
       "the password typed at the prompt was accepted, but the server also requires [publickey], "
       "and the key /home/ann/.ssh/id_ed25519 is encrypted and its passphrase could not be asked "
       "without a terminal; put the key in the agent with: ssh-add /home/ann/.ssh/id_ed25519"},
  });
}

TEST(DialErrors, RefusedLoginNamesKeysWhosePassphraseNobodyGave) {
  ExpectSteps({
      {{{"none", "publickey"}, {}, {"publickey"}, {"", false, false}, {"/k"}},
       "the key /k is encrypted and its passphrase could not be asked without a terminal; put "
       "the key in the agent with: ssh-add /k"},
      {{{"none", "publickey", "password"},
        {},
        {"publickey", "password"},
        {"--password", true, false},
        {"/a", "/b"}},
       "the password from --password was not accepted, and the keys /a and /b are encrypted and "
       "their passphrases could not be asked without a terminal; put the keys in the agent with: "
       "ssh-add /a /b"},
      {{{"none", "publickey"}, {}, {"publickey"}, {"", false, false}, {"/a", "/b", "/c"}},
       "the keys /a, /b and /c are encrypted and their passphrases could not be asked without a "
       "terminal; put the keys in the agent with: ssh-add /a /b /c"},
  });
}

}  // namespace
}  // namespace ssh
