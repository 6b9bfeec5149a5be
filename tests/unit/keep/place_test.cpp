/*
 * Checks where the socket for a login lives and who may use it: a directory is picked from the
 * environment, then made or checked, a socket path is built inside it, and the socket found there
 * is checked in turn. Tests that touch the disk work in a fresh directory made for each test and
 * removed after it. Where a refusal is expected, the rest of the setup is kept acceptable, so that
 * one reason alone can cause it.
 */
#include "keep/place.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace keep {
namespace {

class KeepPlace : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char pattern[] = "/tmp/lanscry-place-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  std::string root_;
};

TEST_F(KeepPlace, TheRuntimeDirectoryComesFirstThenTheHome) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // Copied because the setenv calls below may overwrite or release the text that getenv points to.
  const std::string saved = runtime ? runtime : "";
  ::setenv("XDG_RUNTIME_DIR", "/run/user/1000", 1);
  EXPECT_EQ(KeepDirectory(), "/run/user/1000/lanscry");
  // Only an absolute path counts, as the XDG rules say.
  ::setenv("XDG_RUNTIME_DIR", "relative", 1);
  ::setenv("HOME", root_.c_str(), 1);
  EXPECT_EQ(KeepDirectory(), root_ + "/.lanscry");
  ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(KeepDirectory(), root_ + "/.lanscry");
  if (runtime) ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}

TEST_F(KeepPlace, AMissingDirectoryIsMadePrivate) {
  const std::string directory = root_ + "/lanscry";
  Result<bool> before = CheckDirectory(directory);
  ASSERT_TRUE(before.ok());
  // A missing directory is no error: the check succeeds with false, and gives true once the
  // directory exists.
  EXPECT_FALSE(before.value());
  ::umask(022);
  ASSERT_TRUE(MakeDirectory(directory).ok());
  struct stat status {};
  ASSERT_EQ(::stat(directory.c_str(), &status), 0);
  // Under a umask of 022, a directory made with the usual 0777 would end up 0755, so 0700 has to
  // be asked for. The mask 07777 compares the set-id and sticky bits too.
  EXPECT_EQ(status.st_mode & 07777, 0700u);
  EXPECT_TRUE(CheckDirectory(directory).value());
  EXPECT_TRUE(MakeDirectory(directory).ok()) << "made twice";
}

TEST_F(KeepPlace, ADirectoryOthersMayEnterIsRefusedByName) {
  const std::string directory = root_ + "/lanscry";
  ASSERT_EQ(::mkdir(directory.c_str(), 0700), 0);
  // The modes let in the group, others with reading, others with entering alone, and everyone.
  // They are set by chmod because it ignores the umask, which mkdir does not.
  for (mode_t loose : {0750, 0705, 0701, 0777}) {
    ASSERT_EQ(::chmod(directory.c_str(), loose), 0);
    Result<bool> checked = CheckDirectory(directory);
    ASSERT_FALSE(checked.ok()) << std::oct << loose;
    EXPECT_NE(checked.status().message().find(directory), std::string::npos);
    EXPECT_NE(checked.status().message().find("others may use it"), std::string::npos);
    EXPECT_FALSE(MakeDirectory(directory).ok());
  }
}

TEST_F(KeepPlace, AFileOrALinkInItsPlaceIsRefused) {
  const std::string file = root_ + "/file";
  std::ofstream(file) << "x";
  ::chmod(file.c_str(), 0700);
  // The file has mode 0700, as a good directory would, so its type is what gets it refused.
  EXPECT_FALSE(CheckDirectory(file).ok());
  const std::string link = root_ + "/link";
  const std::string target = root_ + "/target";
  // The target would pass by itself, so the refusal shows that the link is examined and not
  // followed.
  ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  Result<bool> checked = CheckDirectory(link);
  ASSERT_FALSE(checked.ok());
  EXPECT_NE(checked.status().message().find("not a directory"), std::string::npos);
}

TEST_F(KeepPlace, ADirectoryOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a directory away";
  const std::string directory = root_ + "/lanscry";
  ASSERT_EQ(::mkdir(directory.c_str(), 0700), 0);
  // The mode stays 0700, which leaves the owner as the reason to refuse.
  ASSERT_EQ(::chown(directory.c_str(), 65534, 65534), 0);
  Result<bool> checked = CheckDirectory(directory);
  ASSERT_FALSE(checked.ok());
  EXPECT_NE(checked.status().message().find("belongs to user id 65534"), std::string::npos);
}

TEST_F(KeepPlace, SocketNamesAreAFixedLengthDigestOfTheLogin) {
  Result<std::string> one = SocketPath("/run/user/0/lanscry", "root@192.168.1.1:22");
  Result<std::string> other = SocketPath("/run/user/0/lanscry", "admin@192.168.1.1:22");
  Result<std::string> again = SocketPath("/run/user/0/lanscry", "root@192.168.1.1:22");
  const std::string longAddress(2000, 'h');
  Result<std::string> longest = SocketPath("/run/user/0/lanscry", "root@" + longAddress + ":22");
  ASSERT_TRUE(one.ok() && other.ok() && again.ok() && longest.ok());
  EXPECT_EQ(one.value(), again.value());
  EXPECT_NE(one.value(), other.value());
  // An address of 2000 characters gives a path no longer than a short one does, so a login cannot
  // push the path over the socket limit.
  EXPECT_EQ(longest.value().size(), one.value().size());
  const std::string name = one.value().substr(one.value().rfind('/') + 1);
  EXPECT_TRUE(IsSocketName(name)) << name;
  EXPECT_FALSE(IsSocketName(".new-123"));
  // A name is 16 hexadecimal digits and .sock: here the last digit is a g, and the next name has a
  // letter too many.
  EXPECT_FALSE(IsSocketName("0123456789abcdeg.sock"));
  EXPECT_FALSE(IsSocketName("0123456789abcdef.sockx"));
}

TEST_F(KeepPlace, ADirectoryTooLongForASocketIsNamed) {
  const std::string directory = "/" + std::string(sizeof(sockaddr_un::sun_path), 'd');
  Result<std::string> path = SocketPath(directory, "root@h:22");
  ASSERT_FALSE(path.ok());
  EXPECT_NE(path.status().message().find("longer than sockets allow"), std::string::npos);
  // The longest directory that still fits.
  const std::string fits(sizeof(sockaddr_un::sun_path) - 1 - 1 - 21, 'd');
  // Taken off the size are the closing zero, the slash and the 21 characters of the name, 16
  // digits and .sock. Where sun_path holds 108 bytes, that leaves 85 for the directory, and one
  // more no longer fits.
  EXPECT_TRUE(SocketPath(fits, "root@h:22").ok());
  EXPECT_FALSE(SocketPath(fits + "d", "root@h:22").ok());
}

TEST_F(KeepPlace, OnlyAPrivateSocketOfThisUserIsUsed) {
  const std::string path = root_ + "/s.sock";
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  // On Linux, bind creates the socket file with the mode the umask leaves, so 077 makes it private
  // from the start.
  const mode_t previous = ::umask(077);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::umask(previous);
  EXPECT_EQ(SocketRefusal(path), std::nullopt);
  ASSERT_EQ(::chmod(path.c_str(), 0766), 0);
  std::optional<std::string> refused = SocketRefusal(path);
  ASSERT_TRUE(refused);
  EXPECT_NE(refused->find("others may use it"), std::string::npos);
  ::close(fd);
  const std::string file = root_ + "/f.sock";
  std::ofstream(file) << "x";
  ::chmod(file.c_str(), 0600);
  // Mode 0600 shuts others out, so the file's type is the reason left.
  EXPECT_EQ(SocketRefusal(file), "it is not a socket");
}

}  // namespace
}  // namespace keep
