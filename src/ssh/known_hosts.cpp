#include "ssh/known_hosts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/descriptor.h"
#include "base/posix_error.h"
#include "ssh/ascii_lower.h"
#include "ssh/library.h"
#include "ssh/wildcard.h"

namespace ssh {
namespace {

constexpr int kDefaultPort = 22;
constexpr std::string_view kRevokedMarker = "@revoked";
constexpr std::string_view kHashedNameMagic = "|1|";
// ssh-keygen -H draws a salt as long as the SHA-1 digest, and OpenSSH
// rejects any other length.
constexpr size_t kHashedNameSaltSize = 20;

// --- Key fields ---------------------------------------------------------

int Base64Digit(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Decodes padded base64, accepting only the one canonical text of each byte
// string (unused trailing bits zero), so that two key fields are equal
// exactly when their blobs are.
std::optional<std::string> DecodeBase64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  size_t padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
  std::string bytes;
  uint32_t pending = 0;  // bits read but not yet emitted, at most 14
  int pendingBits = 0;
  for (char c : text.substr(0, text.size() - padding)) {
    int digit = Base64Digit(c);
    if (digit < 0) return std::nullopt;
    pending = (pending << 6) | static_cast<uint32_t>(digit);
    pendingBits += 6;
    if (pendingBits >= 8) {
      pendingBits -= 8;
      bytes.push_back(static_cast<char>((pending >> pendingBits) & 0xff));
      pending &= (1u << pendingBits) - 1;
    }
  }
  if (pending != 0) return std::nullopt;
  return bytes;
}

// The key type a public key blob names in its first field, an SSH string (a
// 32-bit big-endian length, then that many bytes).
std::optional<std::string_view> BlobKeyType(std::string_view blob) {
  if (blob.size() < 4) return std::nullopt;
  uint32_t length = 0;
  for (int i = 0; i < 4; ++i) length = (length << 8) | static_cast<unsigned char>(blob[i]);
  if (length > blob.size() - 4) return std::nullopt;
  return blob.substr(4, length);
}

// A key field pair is well formed when the blob decodes and names the same
// type as the line; anything else is junk, never a recorded key of some
// other type.
bool IsWellFormedKey(std::string_view type, std::string_view base64) {
  std::optional<std::string> blob = DecodeBase64(base64);
  return blob && BlobKeyType(*blob) == type;
}

// --- Host field ----------------------------------------------------------

// A comma-separated pattern list admits name when some pattern matches it
// and no negated ("!") pattern does: a negation vetoes the whole line.
bool PatternListAdmits(std::string_view patterns, std::string_view name) {
  bool admitted = false;
  while (true) {
    size_t comma = patterns.find(',');
    std::string_view pattern = patterns.substr(0, comma);
    if (!pattern.empty() && pattern.front() == '!') {
      if (WildcardMatch(name, AsciiLower(pattern.substr(1)))) return false;
    } else if (WildcardMatch(name, AsciiLower(pattern))) {
      admitted = true;
    }
    if (comma == std::string_view::npos) return admitted;
    patterns.remove_prefix(comma + 1);
  }
}

// A hashed name "|1|<base64 salt>|<base64 HMAC-SHA1(salt, name)>" hides
// the host; the only way to match it is to hash the candidate name.
bool HashedNameIs(std::string_view field, std::string_view name) {
  if (!field.starts_with(kHashedNameMagic)) return false;
  field.remove_prefix(kHashedNameMagic.size());
  size_t separator = field.find('|');
  if (separator == std::string_view::npos) return false;
  std::optional<std::string> salt = DecodeBase64(field.substr(0, separator));
  std::optional<std::string> hash = DecodeBase64(field.substr(separator + 1));
  if (!salt || !hash || salt->size() != kHashedNameSaltSize) return false;

  const LibcryptoFunctions* crypto = Libcrypto();
  if (crypto == nullptr) return false;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digestSize = 0;
  if (crypto->HMAC(crypto->EVP_sha1(), salt->data(), static_cast<int>(salt->size()),
                   reinterpret_cast<const unsigned char*>(name.data()), name.size(), digest,
                   &digestSize) == nullptr) {
    return false;
  }
  return std::string_view(reinterpret_cast<const char*>(digest), digestSize) == *hash;
}

// A field starting with '|' is always a hashed name, never a pattern.
bool HostFieldAdmits(std::string_view field, std::string_view name) {
  if (field.starts_with('|')) return HashedNameIs(field, name);
  return PatternListAdmits(field, name);
}

// --- Lines -----------------------------------------------------------------

std::vector<std::string_view> SplitFields(std::string_view line) {
  constexpr std::string_view kBlanks = " \t";
  std::vector<std::string_view> fields;
  size_t start = line.find_first_not_of(kBlanks);
  while (start != std::string_view::npos) {
    size_t end = line.find_first_of(kBlanks, start);
    fields.push_back(line.substr(start, end == std::string_view::npos ? end : end - start));
    start = line.find_first_not_of(kBlanks, end);
  }
  return fields;
}

// One line that records a key: [marker] hosts type base64 [comment].
struct HostKeyLine {
  bool revoked = false;
  std::string_view hosts;
  std::string_view type;
  std::string_view base64;
};

// The key a line records, or nothing for comments, blank lines, lines we do
// not use (certificate authorities, unknown markers) and malformed lines.
std::optional<HostKeyLine> ParseLine(std::string_view line) {
  if (line.find('\0') != std::string_view::npos) return std::nullopt;
  std::vector<std::string_view> fields = SplitFields(line);
  if (fields.empty() || fields.front().starts_with('#')) return std::nullopt;

  HostKeyLine parsed;
  size_t first = 0;
  if (fields.front().starts_with('@')) {
    if (fields.front() != kRevokedMarker) return std::nullopt;
    parsed.revoked = true;
    first = 1;
  }
  if (fields.size() < first + 3) return std::nullopt;
  parsed.hosts = fields[first];
  parsed.type = fields[first + 1];
  parsed.base64 = fields[first + 2];
  if (!IsWellFormedKey(parsed.type, parsed.base64)) return std::nullopt;
  return parsed;
}

// Calls visit(lineNumber, line) for each line of text, 1-based, with the line
// feed and a CR before it removed; stops early when visit returns false.
template <class Visit>
void ForEachLine(std::string_view text, Visit visit) {
  int lineNumber = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!visit(++lineNumber, line)) return;
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
}

// --- Files -----------------------------------------------------------------

// Reads fd to its end into text; 0 or the errno value.
int ReadAll(int fd, std::string& text) {
  char buffer[8192];
  while (true) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) return 0;
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    text.append(buffer, static_cast<size_t>(n));
  }
}

// Writes all of bytes to fd; 0 or the errno value.
int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

// Whether the file ends in a byte other than a line feed, so that appending
// would run on from its last line; an empty file does not.
Result<bool> EndsUnterminated(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return Status::Error(std::strerror(errno));
  if (info.st_size == 0) return false;
  char last = 0;
  ssize_t n = ::pread(fd, &last, 1, info.st_size - 1);
  if (n < 0) return Status::Error(std::strerror(errno));
  return n == 1 && last != '\n';
}

// The directory holding path, or empty when it is the current or the root
// directory, which need no creating.
std::string ParentDirectory(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return std::string();
  return path.substr(0, slash);
}

int OpenForAppend(const std::string& path) {
  return ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
}

Status ReadError(const std::string& path, int error) {
  return PosixError("cannot read known hosts file " + path, error);
}

Status WriteError(const std::string& path, std::string_view cause) {
  return Status::Error("cannot write known hosts file " + path + ": " + std::string(cause));
}

}  // namespace

std::string KnownHostsName(std::string_view host, int port) {
  std::string name = AsciiLower(host);
  if (port == kDefaultPort) return name;
  return "[" + name + "]:" + std::to_string(port);
}

KnownHostsVerdict CheckKnownHosts(std::string_view text, std::string_view host, int port,
                                  const HostKey& key) {
  const std::string name = KnownHostsName(host, port);
  std::optional<KnownHostsVerdict> revoked;
  std::optional<KnownHostsVerdict> known;
  std::optional<KnownHostsVerdict> changed;
  std::optional<KnownHostsVerdict> otherType;

  ForEachLine(text, [&](int lineNumber, std::string_view line) {
    std::optional<HostKeyLine> entry = ParseLine(line);
    if (!entry || !HostFieldAdmits(entry->hosts, name)) return true;
    bool sameType = entry->type == key.type;
    bool sameKey = sameType && entry->base64 == key.base64;
    if (entry->revoked) {
      // A revoked key says nothing about which key the host should have.
      if (sameKey) revoked = KnownHostsVerdict{KnownHostsVerdict::kRevoked, lineNumber, ""};
      return !revoked;
    }
    if (sameKey && !known) {
      known = KnownHostsVerdict{KnownHostsVerdict::kKnown, lineNumber, ""};
    } else if (sameType && !sameKey && !changed) {
      changed =
          KnownHostsVerdict{KnownHostsVerdict::kChanged, lineNumber, std::string(entry->type)};
    } else if (!sameType && !otherType) {
      otherType =
          KnownHostsVerdict{KnownHostsVerdict::kOtherType, lineNumber, std::string(entry->type)};
    }
    return true;
  });

  if (revoked) return *revoked;
  if (known) return *known;
  if (changed) return *changed;
  if (otherType) return *otherType;
  return KnownHostsVerdict{};
}

Result<KnownHostsVerdict> CheckKnownHostsFile(const std::string& path, std::string_view host,
                                              int port, const HostKey& key) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return KnownHostsVerdict{};
    return ReadError(path, errno);
  }
  Descriptor file(fd);
  std::string text;
  if (int error = ReadAll(file.get(), text)) return ReadError(path, error);
  return CheckKnownHosts(text, host, port, key);
}

std::string KnownHostsLine(std::string_view host, int port, const HostKey& key) {
  return KnownHostsName(host, port) + " " + key.type + " " + key.base64 + "\n";
}

Status AppendKnownHost(const std::string& path, std::string_view line) {
  int fd = OpenForAppend(path);
  if (fd < 0 && errno == ENOENT) {
    std::string directory = ParentDirectory(path);
    if (!directory.empty() && ::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
      return PosixError("cannot create directory " + directory, errno);
    }
    fd = OpenForAppend(path);
  }
  if (fd < 0) return WriteError(path, std::strerror(errno));
  Descriptor file(fd);

  Result<bool> unterminated = EndsUnterminated(file.get());
  if (!unterminated.ok()) return WriteError(path, unterminated.status().message());
  std::string bytes = unterminated.value() ? "\n" : "";
  bytes += line;
  if (int error = WriteAll(file.get(), bytes)) return WriteError(path, std::strerror(error));
  if (int error = file.Close()) return WriteError(path, std::strerror(error));
  return Status::Ok();
}

}  // namespace ssh
