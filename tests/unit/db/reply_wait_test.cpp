// How a failed request is told: which request, how it failed, and the
// limit it waited for.
#include "db/reply_wait.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

namespace db {
namespace {

// Each case gets the same request phrase, and the expected texts show which kinds use it: a
// handshake timeout, a server error and a database that is too old leave it out. The last two pass
// their detail on word for word, with nothing put before it.
TEST(RequestFailed, EachWayOfFailingInItsWords) {
  using Kind = Failure::Kind;
  struct Case {
    Failure failure;
    std::string message;
  };
  // 1500 ms is no whole number of seconds, so both timeout messages have to print the fraction.
  // The other kinds carry an empty limit, which must not show in their text.
  const std::chrono::milliseconds limit(1500);
  const Case cases[] = {
      {{Kind::kTimedOut, "", limit},
       "the device's database did not answer the find on ace.user within 1.5 s"},
      {{Kind::kHandshakeTimedOut, "", limit},
       "the device's database did not answer the handshake of a new connection within 1.5 s"},
      {{Kind::kClosed, "", {}},
       "the device's database closed the connection before answering the find on ace.user"},
      {{Kind::kUnreadable, "a message of unknown kind 7", {}},
       "the device's database sent a reply that lanscry cannot read to the find on ace.user: a "
       "message of unknown kind 7"},
      {{Kind::kBroken, "Connection timed out", {}},
       "the connection to the device's database failed during the find on ace.user: Connection "
       "timed out"},
      {{Kind::kServer, "not authorized on ace to execute command", {}},
       "not authorized on ace to execute command"},
      {{Kind::kTooOld,
        "the device's database is MongoDB 3.0 (wire version 3); lanscry needs 3.2 or later",
        {}},
       "the device's database is MongoDB 3.0 (wire version 3); lanscry needs 3.2 or later"},
  };
  for (const Case& c : cases) {
    Status failed = RequestFailed(c.failure, "the find on ace.user");
    EXPECT_EQ(failed.message(), c.message);
    EXPECT_EQ(failed.exitStatus(), ExitStatus::kFailure);
    EXPECT_FALSE(failed.usage());
  }
}

TEST(ReplyWaitLimit, DefaultAndTestSettingAndText) {
  ::unsetenv("LANSCRY_TEST_REPLY_TIMEOUT_MS");
  // The setting is removed first so that a value inherited from the environment cannot replace the
  // default.
  EXPECT_EQ(ReplyTimeout(), std::chrono::milliseconds(300000));
  // 300000 ms divides evenly and is printed without a decimal point, while 1500 ms keeps its half.
  EXPECT_EQ(LimitText(ReplyTimeout()), "300 s");
  EXPECT_EQ(LimitText(std::chrono::milliseconds(1500)), "1.5 s");
}

TEST(HandshakeLimit, DefaultAndTestSetting) {
  ::unsetenv("LANSCRY_TEST_HANDSHAKE_TIMEOUT_MS");
  EXPECT_EQ(HandshakeTimeout(), std::chrono::milliseconds(10000));
  ::setenv("LANSCRY_TEST_HANDSHAKE_TIMEOUT_MS", "1500", 1);
  // The setting counts at each call: the default returned just before must not be remembered.
  EXPECT_EQ(HandshakeTimeout(), std::chrono::milliseconds(1500));
  ::unsetenv("LANSCRY_TEST_HANDSHAKE_TIMEOUT_MS");
}

}  // namespace
}  // namespace db
