/*
 * Works out where a login's socket belongs and judges whether what is found there may be used.
 * KeepDirectory and SocketPath only build names; CheckDirectory and SocketRefusal look at the file
 * system, and both rest on Unsafe, so directory and socket meet one rule on kind, owner and mode.
 * IsSocketName must accept the form SocketPath gives, so a change to the digest or suffix has to
 * keep the two in step.
 */
#include "keep/place.h"

#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/home.h"

namespace keep {
namespace {

constexpr std::string_view kSocketSuffix = ".sock";
constexpr std::size_t kDigestLength = 16;

// FNV-1a, 64 bits: a name, not a secret; the keeper confirms the login.
std::string Digest(std::string_view text) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (char c : text) {
    // Without the cast a signed char of 0x80 or more would be sign-extended and flip the upper
    // bits of hash too.
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string digest(kDigestLength, '0');
  // Fills from the right, four bits a digit, and keeps leading zeros: 0x1f becomes
  // 000000000000001f.
  for (std::size_t i = kDigestLength; i-- > 0; hash >>= 4) digest[i] = kHex[hash & 0xf];
  return digest;
}

std::string Mode(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// Why a file of the wanted kind may not be trusted: nullopt when it may.
std::optional<std::string> Unsafe(const struct stat& status, bool directory) {
  if (directory ? !S_ISDIR(status.st_mode) : !S_ISSOCK(status.st_mode)) {
    return directory ? "it is not a directory" : "it is not a socket";
  }
  if (status.st_uid != ::geteuid()) {
    return "it belongs to user id " + std::to_string(status.st_uid) + ", not to " +
           std::to_string(::geteuid());
  }
  // Tests the group and other bits: 0750 & 077 leaves 050 and is refused, 0600 leaves 0 and
  // passes.
  if ((status.st_mode & 077) != 0) {
    return "others may use it (mode " + Mode(status.st_mode) + "; it must be 0700" +
           (directory ? "" : " or stricter") + ")";
  }
  return std::nullopt;
}

}  // namespace

std::string KeepDirectory() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // A relative path is passed over, since the keeper changes to / and would then look for its
  // socket elsewhere.
  if (runtime != nullptr && runtime[0] == '/') return std::string(runtime) + "/lanscry";
  return HomeDirectory() + "/.lanscry";
}

Result<bool> CheckDirectory(const std::string& directory) {
  struct stat status {};
  // lstat judges a symbolic link itself, so a link to a directory is refused as not a directory.
  if (::lstat(directory.c_str(), &status) != 0) {
    if (errno == ENOENT) return false;
    return Status::Error("cannot use the kept-connection directory " + directory + ": " +
                         std::strerror(errno));
  }
  if (std::optional<std::string> why = Unsafe(status, true)) {
    return Status::Error("refusing the kept-connection directory " + directory + ": " + *why);
  }
  return true;
}

Status MakeDirectory(const std::string& directory) {
  if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
    return Status::Error("cannot make the kept-connection directory " + directory + ": " +
                         std::strerror(errno));
  }
  Result<bool> checked = CheckDirectory(directory);
  if (!checked.ok()) return checked.status();
  return Status::Ok();
}

Result<std::string> SocketPath(const std::string& directory, std::string_view target) {
  std::string path = directory + "/" + Digest(target) + std::string(kSocketSuffix);
  // The length must leave room for the closing zero byte. Where sun_path has 108 bytes, the 22 of
  // slash, digest and suffix leave 85 for directory.
  if (path.size() >= sizeof(sockaddr_un::sun_path)) {
    return Status::Error("the kept-connection socket " + path + " is longer than sockets allow (" +
                         std::to_string(sizeof(sockaddr_un::sun_path) - 1) +
                         " bytes); set XDG_RUNTIME_DIR to a shorter directory");
  }
  return path;
}

std::optional<std::string> SocketRefusal(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return std::string(std::strerror(errno));
  return Unsafe(status, false);
}

bool IsSocketName(std::string_view name) {
  if (name.size() != kDigestLength + kSocketSuffix.size() || !name.ends_with(kSocketSuffix)) {
    return false;
  }
  return name.substr(0, kDigestLength).find_first_not_of("0123456789abcdef") ==
         std::string_view::npos;
}

}  // namespace keep
