// The loop that waits on the server for a login or channel request, driven
// by a fake session: a socket pair stands for the connection, and the
// request and the session's state are the test's.
#include "ssh/wait_for_server.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "base/descriptor.h"

namespace ssh {
namespace {

constexpr PendingCodes kCodes{/*again=*/-2, /*failed=*/-1};
constexpr int kAnswered = 0;

struct FakeConnection {
  FakeConnection() {
    int pair[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    ours = Descriptor(pair[0]);
    server = Descriptor(pair[1]);
  }
  Descriptor ours;
  Descriptor server;
};

auto Later(int milliseconds) {
  return std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
}

TEST(AwaitAnswer, AsksAgainEachTimeTheServerSaysSomethingUntilItAnswers) {
  FakeConnection connection;
  int calls = 0;
  const int rc = AwaitAnswer(
      connection.ours.get(), kCodes,
      [&] {
        ++calls;
        if (calls < 3) {
          // The server sends a packet that is not the answer yet.
          EXPECT_EQ(::write(connection.server.get(), "x", 1), 1);
          return kCodes.again;
        }
        return kAnswered;
      },
      [] { return true; }, Later(10000));
  EXPECT_EQ(rc, kAnswered);
  EXPECT_EQ(calls, 3);
}

// The server ended the connection without a word while the request waited:
// its socket is readable at its end for ever, and the request answers
// "again". The end is told at once, not after the deadline as a time-out.
TEST(AwaitAnswer, ASessionThatEndedWhileTheAnswerWasAgainIsToldAtOnce) {
  FakeConnection connection;
  bool ended = false;
  int calls = 0;
  const int rc = AwaitAnswer(
      connection.ours.get(), kCodes,
      [&] {
        ++calls;
        if (calls == 1) {
          (void)connection.server.Close();
          ended = true;
        }
        return kCodes.again;
      },
      [&] { return !ended; }, Later(2000));
  EXPECT_EQ(rc, kCodes.failed);
  EXPECT_EQ(calls, 1);
}

TEST(AwaitAnswer, NoAnswerByTheDeadlineLeavesAgain) {
  FakeConnection connection;
  int calls = 0;
  const int rc = AwaitAnswer(
      connection.ours.get(), kCodes,
      [&] {
        ++calls;
        return kCodes.again;
      },
      [] { return true; }, Later(100));
  EXPECT_EQ(rc, kCodes.again);
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace ssh
