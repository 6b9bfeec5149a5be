/*
 * Tries the small descriptor helpers on real sockets and pipes: waiting with a deadline, setting
 * flags, filling a socket address, closing exactly once and wording an error. Most tests hand
 * their descriptors to Descriptor, whose destructor closes them on every way out, a failed
 * assertion included.
 */
#include "base/readiness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "base/descriptor.h"
#include "base/posix_error.h"

namespace {

using Clock = std::chrono::steady_clock;

TEST(WaitReady, ReadyWhenThereIsSomethingToReadTimedOutOtherwise) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  Descriptor one(pair[0]);
  Descriptor other(pair[1]);
  // The deadline is a point in time, not a length, so each wait needs a fresh one.
  const auto soon = [] { return Clock::now() + std::chrono::milliseconds(50); };
  EXPECT_EQ(WaitReady(one.get(), POLLIN, soon()), Readiness::kTimedOut);
  EXPECT_EQ(WaitReady(one.get(), POLLOUT, soon()), Readiness::kReady);
  ASSERT_EQ(::write(other.get(), "x", 1), 1);
  EXPECT_EQ(WaitReady(one.get(), POLLIN, soon()), Readiness::kReady);
  // A deadline already passed does not wait at all.
  EXPECT_EQ(WaitReady(one.get(), POLLIN, Clock::now() - std::chrono::seconds(1)),
            Readiness::kTimedOut);
}

TEST(SetNonBlocking, SetsTheFlagKeepingTheOthers) {
  int pipe[2];
  ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
  Descriptor read(pipe[0]);
  Descriptor write(pipe[1]);
  // F_SETFL replaces the status flags as a whole; O_APPEND is here to show that it survives.
  ASSERT_EQ(::fcntl(read.get(), F_SETFL, O_APPEND), 0);
  ASSERT_TRUE(SetNonBlocking(read.get()));
  EXPECT_EQ(::fcntl(read.get(), F_GETFL) & (O_NONBLOCK | O_APPEND), O_NONBLOCK | O_APPEND);
  EXPECT_FALSE(SetNonBlocking(-1));
}

TEST(LocalSocketAddress, ThePathWholeOrNotAtAll) {
  sockaddr_un address{};
  ASSERT_TRUE(LocalSocketAddress("/run/user/0/lanscry/a.sock", address));
  EXPECT_EQ(address.sun_family, AF_UNIX);
  EXPECT_STREQ(address.sun_path, "/run/user/0/lanscry/a.sock");
  // One byte of sun_path is left for the terminating null.
  const std::string longest(sizeof address.sun_path - 1, 'a');
  EXPECT_TRUE(LocalSocketAddress(longest, address));
  EXPECT_FALSE(LocalSocketAddress(longest + "a", address));
}

TEST(Descriptor, ClosesOnceWhateverTheWayOut) {
  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  const int kept = pipe[1];
  {
    Descriptor read(pipe[0]);
    Descriptor moved(std::move(read));
    EXPECT_FALSE(read.valid());  // NOLINT(bugprone-use-after-move): the move's contract
    EXPECT_EQ(moved.get(), pipe[0]);
  }
  // F_GETFD fails on a closed descriptor, which shows that the moved-to object closed it at the
  // end of the block.
  EXPECT_EQ(::fcntl(pipe[0], F_GETFD), -1);
  Descriptor write(kept);
  EXPECT_EQ(write.Close(), 0);
  // The second call has nothing left to close and still reports success.
  EXPECT_EQ(write.Close(), 0);
  EXPECT_EQ(::fcntl(kept, F_GETFD), -1);
  // A duplicate, so that closing it leaves the real standard error open.
  Descriptor given(::dup(STDERR_FILENO));
  const int fd = given.Release();
  EXPECT_FALSE(given.valid());
  // Succeeds only if Release gave the descriptor up without closing it.
  EXPECT_EQ(::close(fd), 0);
}

TEST(PosixError, TheContextThenTheSystemsWords) {
  EXPECT_EQ(PosixError("cannot open /x", ENOENT).message(),
            "cannot open /x: No such file or directory");
}

}  // namespace
