/*
 * Passes lists of string pieces to WriteAll and compares the bytes that arrive. A temporary file
 * serves the plain cases, while pipes bring about partial writes and a write error.
 */
#include "base/write.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// A file that holds what was written, read back whole.
class WrittenFile {
 public:
  WrittenFile() {
    char name[] = "/tmp/lanscry-write-test-XXXXXX";
    fd_ = ::mkstemp(name);
    // Copied only now because mkstemp fills in the X's of name in place.
    path_ = name;
  }
  ~WrittenFile() {
    ::close(fd_);
    ::unlink(path_.c_str());
  }
  int fd() const { return fd_; }
  std::string Contents() const {
    std::string text;
    char buffer[65536];
    ssize_t n;
    ::lseek(fd_, 0, SEEK_SET);
    while ((n = ::read(fd_, buffer, sizeof buffer)) > 0) text.append(buffer, n);
    return text;
  }

 private:
  int fd_;
  std::string path_;
};

TEST(WriteAllParts, JoinsThePartsInOrderSkippingEmptyOnes) {
  WrittenFile file;
  const std::string_view parts[] = {"[\n", "", "  1", ",\n  2", "\n]", "\n"};
  ASSERT_TRUE(WriteAll(file.fd(), parts).ok());
  EXPECT_EQ(file.Contents(), "[\n  1,\n  2\n]\n");
}

TEST(WriteAllParts, MorePartsThanOneCallTakes) {
  WrittenFile file;
  std::vector<std::string> numbers;
  std::string expected;
  // IOV_MAX is the system's limit on buffers in one vectored write, so this many parts need at
  // least three such calls. Distinct numbers make a lost, repeated or swapped part visible.
  for (int i = 0; i < IOV_MAX * 2 + 3; ++i) {
    numbers.push_back(std::to_string(i) + " ");
    expected += numbers.back();
  }
  // Built after numbers has stopped growing, since a reallocation would leave the views dangling.
  std::vector<std::string_view> parts(numbers.begin(), numbers.end());
  ASSERT_TRUE(WriteAll(file.fd(), parts).ok());
  EXPECT_EQ(file.Contents(), expected);
}

TEST(WriteAllParts, ShortWritesToAPipeResumeMidPart) {
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  // Larger than the pipe's buffer: the writer is cut short and resumes
  // while the reader drains.
  const std::string big(1 << 20, 'x');
  const std::string_view parts[] = {"a", big, "b"};
  std::string received;
  // Must drain while WriteAll runs, or a blocking write would wait forever on the full pipe.
  std::thread reader([&] {
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) received.append(buffer, n);
  });
  Status written = WriteAll(pipeFds[1], parts);
  ::close(pipeFds[1]);
  // The reader's loop ends at end of file, so the write end has to be closed before this join.
  reader.join();
  ::close(pipeFds[0]);
  // Asserted only after the join, because returning early would destroy a joinable thread and end
  // the process.
  ASSERT_TRUE(written.ok());
  EXPECT_EQ(received, "a" + big + "b");
}

TEST(WriteAllParts, ReportsTheSystemsCause) {
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  ::close(pipeFds[0]);
  // Otherwise the write would kill the process by signal instead of failing with EPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  const std::string_view parts[] = {"a", "b"};
  Status written = WriteAll(pipeFds[1], parts);
  ::close(pipeFds[1]);
  EXPECT_EQ(written.message(), "write: Broken pipe");
}

}  // namespace
