/*
 * Runs Output against real files in a fresh temporary directory and compares what is on disk
 * afterwards with what was there before. The tests share one path: construct an Output with a
 * destination and perhaps a budget, Append text, then Commit, and check the status, the contents,
 * the mode and the names left in the directory. Destinations range from plain files to symlinks, a
 * FIFO and paths that cannot be opened. Failing sync and close calls are passed in through
 * FileCalls. The last test covers how MemoryBudget reads its environment variable.
 */
#include "cmd/output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace cmd {
namespace {

namespace fs = std::filesystem;

class OutputTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/lanscry-output-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    dir_ = name;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  static void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }

  // Nothing but the files a test made: no temporary file left behind.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no fixed order; sorting lets tests compare with a literal list.
    std::sort(names.begin(), names.end());
    return names;
  }

  static mode_t Mode(const std::string& path) {
    // stat follows symlinks, so this is the target's mode. The mask drops the file type bits and
    // keeps the permission, setuid, setgid and sticky bits.
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_mode & 07777;
  }

  fs::path dir_;
};

// The same text, whether it fits in memory or goes through a temporary file.
TEST_F(OutputTest, TextIsTheSameBelowAndAboveTheBudget) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i) + "\n";
  // The text is 208890 bytes: below the first budget, far above the other two. Later rounds also
  // replace the file the earlier round left.
  for (std::size_t budget : {std::size_t{1} << 30, std::size_t{1000}, std::size_t{0}}) {
    std::string path = Path("out.txt");
    Output output(path, budget);
    // Pieces of 777 bytes cut across lines, and the last is shorter: 268 full pieces leave 654
    // bytes, which substr clamps to.
    for (std::size_t at = 0; at < text.size(); at += 777) {
      ASSERT_TRUE(output.Append(std::string_view(text).substr(at, 777)).ok());
    }
    ASSERT_TRUE(output.Commit().ok());
    EXPECT_EQ(Read(path), text) << "budget " << budget;
    EXPECT_EQ(Names(), std::vector<std::string>{"out.txt"});
  }
}

TEST_F(OutputTest, NewFileGetsTheUmaskAndReplacedFileKeepsItsMode) {
  // The umask belongs to the whole process, so it is put back once the file is committed. A new
  // file asks for 0666, and 0666 without 027 is 0640.
  mode_t old = ::umask(027);
  {
    Output output(Path("new.txt"));
    ASSERT_TRUE(output.Append("x").ok());
    ASSERT_TRUE(output.Commit().ok());
  }
  ::umask(old);
  EXPECT_EQ(Mode(Path("new.txt")), 0640u);
  Write(Path("kept.txt"), "old");
  ::chmod(Path("kept.txt").c_str(), 0604);
  // 0604 is a mode the usual umask of 022 would not give (that makes 0644), so finding it again
  // shows it was carried over from the old file.
  Output output(Path("kept.txt"));
  ASSERT_TRUE(output.Append("new").ok());
  ASSERT_TRUE(output.Commit().ok());
  EXPECT_EQ(Read(Path("kept.txt")), "new");
  EXPECT_EQ(Mode(Path("kept.txt")), 0604u);
}

TEST_F(OutputTest, SymlinkIsFollowedAndStaysALink) {
  Write(Path("target.txt"), "old");
  // The link text is relative, so it resolves against the link's own directory and not the working
  // directory.
  fs::create_symlink("target.txt", Path("link.txt"));
  Output output(Path("link.txt"), 0);
  ASSERT_TRUE(output.Append("new").ok());
  ASSERT_TRUE(output.Commit().ok());
  EXPECT_TRUE(fs::is_symlink(Path("link.txt")));
  EXPECT_EQ(Read(Path("target.txt")), "new");
  EXPECT_EQ(Names(), (std::vector<std::string>{"link.txt", "target.txt"}));
}

TEST_F(OutputTest, DanglingSymlinkCreatesItsTarget) {
  fs::create_symlink("made.txt", Path("link.txt"));
  Output output(Path("link.txt"));
  ASSERT_TRUE(output.Append("new").ok());
  ASSERT_TRUE(output.Commit().ok());
  EXPECT_EQ(Read(Path("made.txt")), "new");
}

TEST_F(OutputTest, FifoIsWrittenDirectly) {
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  // The reading end is open before anything is written, so nothing is lost.
  int reader = ::open(Path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  // A budget of 4 is less than the 16 bytes appended, so the text does not fit in memory here.
  Output output(Path("fifo"), 4);
  ASSERT_TRUE(output.Append("through the fifo").ok());
  ASSERT_TRUE(output.Commit().ok());
  char received[64] = {};
  // The 16 bytes wait in the pipe's buffer, which lets one thread write first and read afterwards.
  // The zeroed array leaves a terminator behind them.
  EXPECT_EQ(::read(reader, received, sizeof received), 16);
  ::close(reader);
  EXPECT_EQ(std::string(received), "through the fifo");
  EXPECT_EQ(Names(), std::vector<std::string>{"fifo"});
}

TEST_F(OutputTest, DestinationsThatCannotBeOpened) {
  struct Case {
    std::string path;
    std::string message;
  };
  const Case cases[] = {
      {Path("missing/out.txt"), "open " + Path("missing/out.txt") + ": No such file or directory"},
      {dir_.string(), "open " + dir_.string() + ": Is a directory"},
  };
  for (const Case& c : cases) {
    Output output(c.path);
    // Append succeeds even for a bad destination; the failure to open is reported by Commit.
    ASSERT_TRUE(output.Append("x").ok());
    EXPECT_EQ(output.Commit().message(), c.message);
  }
  EXPECT_TRUE(Names().empty());
}

// A chain of symlinks to one file is followed as far as the system follows
// it when opening a path (40 links on Linux), and no further.
TEST_F(OutputTest, SymlinkChainsEndWhereTheSystemsDo) {
  for (int links : {40, 41}) {
    SCOPED_TRACE(testing::Message() << links << " links");
    const std::string chain = "chain" + std::to_string(links);
    fs::create_directory(Path(chain));
    Write(Path(chain + "/target.txt"), "old");
    for (int i = 0; i < links; ++i) {
      // With 40 links, link0 points to link1 and so on, until link39 points to target.txt.
      const std::string next = i + 1 < links ? "link" + std::to_string(i + 1) : "target.txt";
      fs::create_symlink(next, Path(chain + "/link" + std::to_string(i)));
    }
    const std::string start = Path(chain + "/link0");
    // The system's own open is asked first, and its answer decides which outcome Commit must
    // match.
    const int fd = ::open(start.c_str(), O_RDONLY);
    const bool systemFollows = fd >= 0;
    if (fd >= 0) ::close(fd);
    EXPECT_EQ(systemFollows, links == 40);

    Output output(start);
    ASSERT_TRUE(output.Append("new").ok());
    Status committed = output.Commit();
    if (systemFollows) {
      EXPECT_TRUE(committed.ok()) << committed.message();
      EXPECT_EQ(Read(Path(chain + "/target.txt")), "new");
    } else {
      // The message names the path the caller gave, not the link where following stopped.
      EXPECT_EQ(committed.message(), "open " + start + ": Too many levels of symbolic links");
      EXPECT_EQ(Read(Path(chain + "/target.txt")), "old");
    }
  }
}

// A destination on a file system that reports the failure only at fsync or
// close (NFS, quotas): the command fails and the old file stays.
int FailingSync(int) {
  errno = EDQUOT;
  return -1;
}
// The descriptor is really closed so that it does not leak. errno is set afterwards, since close
// may change it.
int FailingClose(int fd) {
  ::close(fd);
  errno = EIO;
  return -1;
}

TEST_F(OutputTest, LateFailuresReplaceNothing) {
  struct Case {
    FileCalls calls;
    std::string message;
  };
  // Each case swaps one call and keeps the real other one, so the "sync" or "close" in the message
  // tells which step failed.
  const Case cases[] = {
      {FileCalls{FailingSync, ::close}, "sync " + Path("kept.txt") + ": Disk quota exceeded"},
      {FileCalls{::fsync, FailingClose}, "close " + Path("kept.txt") + ": Input/output error"},
  };
  for (const Case& c : cases) {
    // The inner block destroys the Output before the directory is listed, so a temporary file
    // outliving it would show up in Names.
    Write(Path("kept.txt"), "old");
    {
      Output output(Path("kept.txt"), kMemoryBudget, c.calls);
      ASSERT_TRUE(output.Append("new").ok());
      EXPECT_EQ(output.Commit().message(), c.message);
    }
    EXPECT_EQ(Read(Path("kept.txt")), "old");
    EXPECT_EQ(Names(), std::vector<std::string>{"kept.txt"});
  }
}

TEST_F(OutputTest, NothingCommittedLeavesNothing) {
  Write(Path("kept.txt"), "old");
  {
    // With a budget of 0 the text exceeds memory at once, and the Output is then destroyed without
    // Commit.
    Output output(Path("kept.txt"), 0);
    ASSERT_TRUE(output.Append("half a result").ok());
  }
  EXPECT_EQ(Read(Path("kept.txt")), "old");
  EXPECT_EQ(Names(), std::vector<std::string>{"kept.txt"});
}

TEST(MemoryBudget, TestsMaySetItLow) {
  ::setenv("LANSCRY_TEST_MEMORY_BUDGET", "4096", 1);
  EXPECT_EQ(MemoryBudget(), 4096u);
  ::setenv("LANSCRY_TEST_MEMORY_BUDGET", "lots", 1);
  // A value that is not a number falls back to the default, just as an unset variable does.
  EXPECT_EQ(MemoryBudget(), kMemoryBudget);
  ::unsetenv("LANSCRY_TEST_MEMORY_BUDGET");
  EXPECT_EQ(MemoryBudget(), kMemoryBudget);
}

}  // namespace
}  // namespace cmd
