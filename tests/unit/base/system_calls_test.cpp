/*
 * Runs the same tests against every table of system-call functions the platform has, so that the
 * POSIX and the Linux implementations must behave alike. The SystemCallPaths fixture takes one
 * table as its parameter, and CopyWholeFileTable pairs each table with each kind of copy target.
 * The tests work on real files, pipes, sockets and child processes, with helpers that clean up
 * scratch directories and count signals. A last test compares the table the program chooses with
 * the one named by the build.
 */
#include "base/system_calls.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "../support/loopback_listener.h"
#include "base/system_call_paths.h"
#include "base/write.h"

namespace system_calls {
namespace {

// Every table this system has: the POSIX paths run here too, whichever the
// program takes.
std::vector<const Paths*> AllPaths() {
  std::vector<const Paths*> paths = {&kPosixPaths};
#if defined(__linux__)
  paths.push_back(&kLinuxPaths);
#endif
  return paths;
}

// The name becomes part of the test's name, where GoogleTest allows only letters, digits and
// underscores.
std::string PathsName(const testing::TestParamInfo<const Paths*>& info) {
  return info.param->name;
}

// Also false when fd is not open, as F_GETFD then gives -1.
bool IsCloseOnExec(int fd) {
  const int flags = ::fcntl(fd, F_GETFD);
  return flags >= 0 && (flags & FD_CLOEXEC) != 0;
}

// What fd holds from its position on.
std::string ReadToEnd(int fd) {
  // Reading stops at the end or at an error alike. On a pipe the end comes only once every write
  // end is closed.
  std::string text;
  char buffer[65536];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, n);
  return text;
}

// What fd holds, read from its start.
std::string Contents(int fd) {
  ::lseek(fd, 0, SEEK_SET);
  // Leaves the position at the end, so a later write through fd would add to the file.
  return ReadToEnd(fd);
}

// An empty directory of its own, removed with what is left in it.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string pattern = std::filesystem::temp_directory_path() / "lanscry-calls-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern holds the real name afterwards. An empty path
    // marks a failure, which tests assert on before they use the directory.
    path_ = ::mkdtemp(pattern.data()) != nullptr ? pattern : "";
  }
  ~ScratchDirectory() {
    if (!path_.empty()) std::filesystem::remove_all(path_);
  }
  const std::string& path() const { return path_; }
  // Gives bare names without the directory, in no particular order; the tests expect one name at
  // most.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      names.push_back(entry.path().filename());
    }
    return names;
  }

 private:
  std::string path_;
};

// Counts the SIGPIPEs delivered while it lives, in place of whatever the
// process does with them.
class PipeSignalCounter {
 public:
  PipeSignalCounter() {
    // The count is shared by all instances, so only one may live at a time; each starts again from
    // zero.
    count_ = 0;
    struct sigaction action {};
    // A handler is a plain function with no object to reach, which is why the lambda captures
    // nothing and the count is static.
    action.sa_handler = [](int) { count_ = count_ + 1; };
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGPIPE, &action, &previous_);
  }
  ~PipeSignalCounter() { ::sigaction(SIGPIPE, &previous_, nullptr); }
  int count() const { return count_; }

 private:
  // The type the C and C++ standards allow a signal handler to write.
  static inline volatile sig_atomic_t count_ = 0;
  struct sigaction previous_ {};
};

// With no new set given, pthread_sigmask changes nothing and only reports the calling thread's
// mask.
bool PipeSignalBlocked() {
  sigset_t mask;
  ::pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  return sigismember(&mask, SIGPIPE) == 1;
}

// A signal raised while blocked stays pending and would strike once unblocked, so a count of zero
// alone does not prove that none was raised.
bool PipeSignalPending() {
  sigset_t pending;
  ::sigpending(&pending);
  return sigismember(&pending, SIGPIPE) == 1;
}

class SystemCallPaths : public testing::TestWithParam<const Paths*> {
 protected:
  const Paths& paths() const { return *GetParam(); }
};

TEST_P(SystemCallPaths, AnUnnamedFileLeavesNoNameBehind) {
  ScratchDirectory directory;
  ASSERT_FALSE(directory.path().empty());
  const int fd = paths().openUnnamedFile(directory.path());
  ASSERT_GE(fd, 0) << std::strerror(errno);
  EXPECT_TRUE(IsCloseOnExec(fd));
  // Checked while the descriptor is still open: the name must be gone already, not only after
  // closing.
  EXPECT_EQ(directory.Names(), std::vector<std::string>{});
  struct stat status {};
  ASSERT_EQ(::fstat(fd, &status), 0);
  EXPECT_EQ(status.st_nlink, 0u);
  EXPECT_TRUE(S_ISREG(status.st_mode));
  ASSERT_EQ(::write(fd, "spilled", 7), 7);
  EXPECT_EQ(Contents(fd), "spilled");
  ::close(fd);
  EXPECT_EQ(directory.Names(), std::vector<std::string>{});
}

TEST_P(SystemCallPaths, NoUnnamedFileWhereThereIsNoDirectory) {
  ScratchDirectory directory;
  // Cleared first, so that an error left by an earlier call cannot pass for this one.
  errno = 0;
  EXPECT_EQ(paths().openUnnamedFile(directory.path() + "/missing"), -1);
  EXPECT_EQ(errno, ENOENT);
}

TEST_P(SystemCallPaths, AUniqueFileGetsTheNameItWasGiven) {
  ScratchDirectory directory;
  std::string pattern = directory.path() + "/.result.json.lanscry-XXXXXX";
  // Taken before the call, which rewrites the six X's at the end of pattern in place.
  const std::string prefix = pattern.substr(0, pattern.size() - 6);
  const int fd = paths().openUniqueFile(pattern);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  EXPECT_TRUE(IsCloseOnExec(fd));
  EXPECT_EQ(pattern.substr(0, prefix.size()), prefix);
  EXPECT_NE(pattern.substr(prefix.size()), "XXXXXX");
  EXPECT_EQ(directory.Names(),
            std::vector<std::string>{pattern.substr(directory.path().size() + 1)});
  struct stat status {};
  ASSERT_EQ(::stat(pattern.c_str(), &status), 0);
  // Readable and writable by the owner alone.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  ::close(fd);
}

TEST_P(SystemCallPaths, SocketsAndAcceptedConnectionsAreCloseOnExec) {
  // The listening socket made by the paths under test.
  LoopbackListener listener(paths().openSocket);
  ASSERT_GE(listener.fd(), 0) << std::strerror(errno);
  EXPECT_TRUE(IsCloseOnExec(listener.fd()));
  const int client = listener.Connect();
  ASSERT_GE(client, 0) << std::strerror(errno);
  const int accepted = paths().acceptConnection(listener.fd());
  ASSERT_GE(accepted, 0) << std::strerror(errno);
  EXPECT_TRUE(IsCloseOnExec(accepted));
  // Still an ordinary, blocking connection.
  ASSERT_EQ(::send(client, "ping", 4, 0), 4);
  char received[4] = {};
  // MSG_WAITALL waits for all four bytes, even if they arrive in parts.
  EXPECT_EQ(::recv(accepted, received, sizeof received, MSG_WAITALL), 4);
  EXPECT_EQ(std::string(received, 4), "ping");
  ::close(accepted);
  ::close(client);
}

TEST_P(SystemCallPaths, FailuresToMakeSocketsKeepTheirCause) {
  errno = 0;
  // There is no address family -1.
  EXPECT_EQ(paths().openSocket(-1, SOCK_STREAM, 0), -1);
  EXPECT_EQ(errno, EAFNOSUPPORT);
  const int notListening = ::socket(AF_INET, SOCK_STREAM, 0);
  errno = 0;
  // A socket on which listen was not called cannot accept, which gives EINVAL.
  EXPECT_EQ(paths().acceptConnection(notListening), -1);
  EXPECT_EQ(errno, EINVAL);
  ::close(notListening);
}

TEST_P(SystemCallPaths, SendingToAPeerThatHasGoneFailsWithoutASignal) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  // In place before the first send: the default action of SIGPIPE would end the whole test program
  // instead of failing one test.
  PipeSignalCounter signals;
  ASSERT_EQ(paths().sendWithoutSignal(pair[0], "one", 3), 3);
  char received[3] = {};
  EXPECT_EQ(::recv(pair[1], received, sizeof received, MSG_WAITALL), 3);
  ::close(pair[1]);
  errno = 0;
  EXPECT_EQ(paths().sendWithoutSignal(pair[0], "two", 3), -1);
  EXPECT_EQ(errno, EPIPE);
  EXPECT_EQ(signals.count(), 0);
  // Nothing left to arrive later, and the thread's mask as it was.
  EXPECT_FALSE(PipeSignalPending());
  EXPECT_FALSE(PipeSignalBlocked());
  ::close(pair[0]);
}

// Where the copied text goes.
enum class Target { kFile, kAppendedFile, kPipe };

struct CopyCase {
  Target target;
  const char* name;
};

const CopyCase kCopyCases[] = {
    {Target::kFile, "File"},
    // Linux's sendfile refuses an output opened for appending.
    {Target::kAppendedFile, "AppendedFile"},
    {Target::kPipe, "Pipe"},
};

class CopyWholeFileTable : public testing::TestWithParam<std::tuple<const Paths*, CopyCase>> {};

// More than one block of the copy loop, and not a whole number of them.
std::string Text() {
  std::string text;
  // The numbers count up, so no two blocks are alike, and a block lost, repeated or misplaced
  // changes the text.
  for (int i = 0; text.size() < (3 << 20) + 17; ++i) text += std::to_string(i) + ",";
  return text;
}

TEST_P(CopyWholeFileTable, CopiesEveryByteFromTheStart) {
  const Paths& paths = *std::get<0>(GetParam());
  const Target target = std::get<1>(GetParam()).target;
  ScratchDirectory directory;
  const int from = paths.openUnnamedFile(directory.path());
  ASSERT_GE(from, 0);
  const std::string text = Text();
  // Writing leaves the position of from at its end, so a copy that began at the current position
  // would copy nothing.
  ASSERT_TRUE(WriteAll(from, text).ok());
  std::string copied;
  std::string expected = text;
  if (target == Target::kPipe) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    // A pipe holds far less than these 3 MiB, so without a reader running alongside, the copy
    // would block for good.
    std::thread reader([&] { copied = ReadToEnd(pipeFds[0]); });
    Status status = paths.copyWholeFile(from, pipeFds[1]);
    ::close(pipeFds[1]);
    // The write end has to be closed first, or the reader would wait for more and never finish.
    // The status is asserted only after the join, because leaving the block with the thread still
    // joinable would terminate the program.
    reader.join();
    ::close(pipeFds[0]);
    ASSERT_TRUE(status.ok()) << status.message();
  } else {
    const std::string path = directory.path() + "/copy";
    const int flags = O_WRONLY | O_CREAT | (target == Target::kAppendedFile ? O_APPEND : 0);
    const int to = ::open(path.c_str(), flags, 0600);
    ASSERT_GE(to, 0);
    if (target == Target::kAppendedFile) {
      ASSERT_EQ(::write(to, "head,", 5), 5);
      // The earlier five bytes must survive, with the copy following them.
      expected = "head," + text;
    }
    Status status = paths.copyWholeFile(from, to);
    ::close(to);
    ASSERT_TRUE(status.ok()) << status.message();
    // Opened anew, as the descriptor copied to was for writing only.
    const int back = ::open(path.c_str(), O_RDONLY);
    copied = Contents(back);
    ::close(back);
  }
  ::close(from);
  EXPECT_EQ(copied.size(), expected.size());
  // Compares through a plain bool so that a failure does not print megabytes of text.
  EXPECT_TRUE(copied == expected);
}

// Every table meets every target: two tables and three targets make six tests on Linux, and one
// table makes three elsewhere.
INSTANTIATE_TEST_SUITE_P(Paths, CopyWholeFileTable,
                         testing::Combine(testing::ValuesIn(AllPaths()),
                                          testing::ValuesIn(kCopyCases)),
                         [](const testing::TestParamInfo<CopyWholeFileTable::ParamType>& info) {
                           return std::string(std::get<0>(info.param)->name) +
                                  std::get<1>(info.param).name;
                         });

TEST_P(SystemCallPaths, ACopyThatCannotReadOrWriteSaysWhich) {
  ScratchDirectory directory;
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const int file = paths().openUnnamedFile(directory.path());
  ASSERT_GE(file, 0);
  // Gives the second copy below something to write, so that it can fail in writing.
  ASSERT_EQ(::write(file, "text", 4), 4);
  // A pipe cannot be read from its start.
  EXPECT_EQ(paths().copyWholeFile(pipeFds[0], file).message(), "read: Illegal seek");
  // The read end of a pipe takes no writes.
  EXPECT_EQ(paths().copyWholeFile(file, pipeFds[0]).message(), "write: Bad file descriptor");
  ::close(file);
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
}

TEST_P(SystemCallPaths, TheCoarseClockMovesOnWithTime) {
  std::chrono::nanoseconds last = paths().coarseMonotonicNow();
  for (int i = 0; i < 1000; ++i) {
    const std::chrono::nanoseconds now = paths().coarseMonotonicNow();
    // Equal readings are allowed, since a coarse clock stands still between ticks.
    ASSERT_GE(now, last);
    last = now;
  }
  // Of these 50 ms a tick may hide up to 10, which leaves 40; the bound of 35 has 5 to spare.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Less a clock tick (4 or 10 ms) it may lag by.
  EXPECT_GE(paths().coarseMonotonicNow() - last, std::chrono::milliseconds(35));
}

TEST_P(SystemCallPaths, ALocalPeerIsKnownByItsUserId) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  // Both ends were made by this process, so each sees the process's own effective user as its
  // peer.
  EXPECT_EQ(paths().peerUserId(pair[0]), static_cast<long>(::geteuid()));
  EXPECT_EQ(paths().peerUserId(pair[1]), static_cast<long>(::geteuid()));
  ::close(pair[0]);
  ::close(pair[1]);
  // Only root can take on another user's id, so for other users the test ends here.
  if (::geteuid() != 0) return;
  // A peer of another user: a child that takes on user id 65534, then
  // connects.
  char directory[] = "/tmp/lanscry-peer-XXXXXX";
  // mkdtemp admits the owner alone. The modes are widened because user 65534 has to pass through
  // the directory and write to the socket in order to connect.
  ASSERT_NE(::mkdtemp(directory), nullptr);
  ::chmod(directory, 0777);
  const std::string path = std::string(directory) + "/s";
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path is 26 characters long, well within sun_path.
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::chmod(path.c_str(), 0777);
  ASSERT_EQ(::listen(listener, 1), 0);
  // Forked only after listen, so the child's connect cannot come too early.
  const pid_t child = ::fork();
  if (child == 0) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // The user id changes before the connection is made, because the peer's identity is recorded
    // at connect.
    const bool connected =
        ::setuid(65534) == 0 &&
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    char byte;
    if (connected) (void)::read(fd, &byte, 1);  // until the parent has asked
    // Leaves at once, without running the parent's exit handlers or the rest of the tests in the
    // child.
    _exit(connected ? 0 : 1);
  }
  const int accepted = ::accept(listener, nullptr, nullptr);
  EXPECT_EQ(paths().peerUserId(accepted), 65534L);
  ::close(accepted);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ::close(listener);
  ::unlink(path.c_str());
  ::rmdir(directory);
}

TEST_P(SystemCallPaths, APipeNotKeptIsClosedSoItsReaderSeesTheEnd) {
  int kept[2];
  int dropped[2];
  ASSERT_EQ(::pipe(kept), 0);
  ASSERT_EQ(::pipe(dropped), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    std::vector<int> keep = {kept[1]};
    paths().closeDescriptorsExcept(keep);
    // Only the kept descriptor is left: it is still writable, and the
    // others (stdin included) are gone.
    const bool keptOpen = ::write(kept[1], "k", 1) == 1;
    const bool othersGone = ::fcntl(dropped[1], F_GETFD) < 0 && ::fcntl(0, F_GETFD) < 0 &&
                            ::fcntl(kept[0], F_GETFD) < 0;
    // The exit status carries the result, since the child's standard output and error are closed
    // by now.
    _exit(keptOpen && othersGone ? 0 : 1);
  }
  ::close(kept[1]);
  ::close(dropped[1]);
  // The parent has just closed its own write ends. If it still held dropped[1], the last read
  // below would block instead of returning 0.
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  char byte = 0;
  // This is the child's "k", which fits in the pipe and so is still there after the child has
  // gone.
  EXPECT_EQ(::read(kept[0], &byte, 1), 1);
  // The child closed its copy of the write end: the reader sees the end.
  EXPECT_EQ(::read(dropped[0], &byte, 1), 0);
  ::close(kept[0]);
  ::close(dropped[0]);
}

INSTANTIATE_TEST_SUITE_P(Paths, SystemCallPaths, testing::ValuesIn(AllPaths()), PathsName);

// The paths the program takes are the ones the build was configured for.
TEST(ChosenPaths, AreTheConfiguredOnes) {
  // Compares the text of the names, not their addresses.
  EXPECT_STREQ(ChosenPaths().name, LANSCRY_EXPECTED_SYSTEM_CALLS);
}

}  // namespace
}  // namespace system_calls
