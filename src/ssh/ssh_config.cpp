#include "ssh/ssh_config.h"

#include <fcntl.h>
#include <glob.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#include "base/descriptor.h"
#include "base/posix_error.h"
#include "ssh/wildcard.h"

namespace ssh {
namespace {

// The ssh client gives up at this depth too; it also stops a file that
// includes itself.
constexpr int kMaxIncludeDepth = 16;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view SkipBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return text;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// One line of the file: its keyword (empty for a blank or comment line) and
// its arguments with the quotes taken out.
struct ConfigLine {
  std::string keyword;
  std::vector<std::string> args;
  bool openQuote = false;
};

bool IsSeparator(char c) {
  return c == ' ' || c == '\t';
}

// The arguments as ssh splits them (OpenSSH's argv_split): separated by
// spaces and tabs; single or double quotes hold blanks and the other kind of
// quote; a backslash keeps the quote, backslash or (outside quotes) space
// after it and is itself kept before anything else; a '#' where an argument
// would start ends the line. nullopt when a quote is left open.
std::optional<std::vector<std::string>> SplitArguments(std::string_view text) {
  std::vector<std::string> args;
  size_t i = 0;
  while (i < text.size()) {
    if (IsSeparator(text[i])) {
      ++i;
      continue;
    }
    if (text[i] == '#') break;
    std::string arg;
    char quote = 0;
    for (; i < text.size(); ++i) {
      char c = text[i];
      char next = i + 1 < text.size() ? text[i + 1] : '\0';
      if (c == '\\' &&
          (next == '\'' || next == '"' || next == '\\' || (quote == 0 && next == ' '))) {
        arg += next;
        ++i;
      } else if (quote == 0 && IsSeparator(c)) {
        break;
      } else if (quote == 0 && (c == '"' || c == '\'')) {
        quote = c;
      } else if (quote != 0 && c == quote) {
        quote = 0;
      } else {
        arg += c;
      }
    }
    if (quote != 0) return std::nullopt;
    args.push_back(std::move(arg));
  }
  return args;
}

ConfigLine SplitLine(std::string_view text) {
  ConfigLine line;
  while (!text.empty() && (IsBlank(text.back()) || text.back() == '\f')) text.remove_suffix(1);
  text = SkipBlanks(text);
  if (text.empty() || text.front() == '#') return line;
  size_t end = 0;
  while (end < text.size() && !IsBlank(text[end]) && text[end] != '=') ++end;
  line.keyword = std::string(text.substr(0, end));
  text = SkipBlanks(text.substr(end));
  if (!text.empty() && text.front() == '=') text = SkipBlanks(text.substr(1));
  std::optional<std::vector<std::string>> args = SplitArguments(text);
  if (args) {
    line.args = std::move(*args);
  } else {
    line.openQuote = true;
  }
  return line;
}

// A negated pattern that matches vetoes the whole line, whatever else matches.
bool HostMatches(const std::vector<std::string>& patterns, std::string_view alias) {
  bool matched = false;
  for (std::string_view pattern : patterns) {
    bool negated = !pattern.empty() && pattern.front() == '!';
    if (negated) pattern.remove_prefix(1);
    if (!WildcardMatch(alias, pattern)) continue;
    if (negated) return false;
    matched = true;
  }
  return matched;
}

// Whether a Host line that matches alias names no other host: each pattern
// that is not negated is the alias itself.
bool NamesOnly(const std::vector<std::string>& patterns, std::string_view alias) {
  return std::all_of(patterns.begin(), patterns.end(), [&](const std::string& pattern) {
    return (!pattern.empty() && pattern.front() == '!') || pattern == alias;
  });
}

// Which lines apply at a point of a file: those of a block that matches the
// alias, and whether that block is for the alias alone.
struct Block {
  bool applies = false;
  bool aliasOnly = false;
};

// Decimal digits only, as the ssh client accepts.
std::optional<int> ParseConfigPort(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = std::min(value * 10 + (c - '0'), 65536);  // past the range is enough to refuse
  }
  if (value < 1 || value > 65535) return std::nullopt;
  return value;
}

// A lone "~" or a leading "~/" is the home directory; "~name" is left alone.
std::optional<std::string_view> AfterTilde(std::string_view path) {
  if (path == "~") return std::string_view();
  if (path.substr(0, 2) == "~/") return path.substr(1);
  return std::nullopt;
}

std::string IncludePattern(std::string_view path, const SshConfigContext& context) {
  if (std::optional<std::string_view> rest = AfterTilde(path))
    return context.home + std::string(*rest);
  if (!path.empty() && path.front() == '/') return std::string(path);
  return context.home + "/.ssh/" + std::string(path);
}

Status CannotRead(const std::string& path, int error) {
  return PosixError("cannot read ssh config " + path, error);
}

// The whole content of path, or no value when there is no such file.
Result<std::optional<std::string>> ReadWholeFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::optional<std::string>();
    return CannotRead(path, errno);
  }
  Descriptor file(fd);
  std::string text;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(file.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return CannotRead(path, errno);
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  return std::optional<std::string>(std::move(text));
}

class GlobMatches {
 public:
  // Paths matching pattern in lexical order; none when nothing matches.
  explicit GlobMatches(const std::string& pattern) {
    if (::glob(pattern.c_str(), 0, nullptr, &glob_) != 0) glob_.gl_pathc = 0;
  }
  ~GlobMatches() { ::globfree(&glob_); }
  GlobMatches(const GlobMatches&) = delete;
  GlobMatches& operator=(const GlobMatches&) = delete;
  size_t size() const { return glob_.gl_pathc; }
  std::string operator[](size_t i) const { return glob_.gl_pathv[i]; }

 private:
  glob_t glob_{};
};

// Gathers what applies to one alias from a file and the files it includes.
class ConfigReader {
 public:
  ConfigReader(std::string_view alias, const SshConfigContext& context)
      : alias_(alias), context_(context) {}

  // Reads text, named fileName in errors, at the given include depth. live
  // is the block the text is read from (for the top file, one that applies
  // to every host); when it does not apply, none of the text's lines do,
  // whatever its Host lines say.
  Status ReadText(std::string_view text, std::string_view fileName, int depth, Block live) {
    Block block = live;
    int lineNumber = 0;
    while (!text.empty()) {
      size_t end = text.find('\n');
      ConfigLine line = SplitLine(text.substr(0, end));
      text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
      ++lineNumber;
      std::string where = std::string(fileName) + " line " + std::to_string(lineNumber) + ": ";
      if (line.openQuote) return Status::Error(where + "invalid quotes");
      const std::string& keyword = line.keyword;
      if (keyword.empty()) continue;
      if (EqualsIgnoreCase(keyword, "host")) {
        const bool applies = live.applies && HostMatches(line.args, alias_);
        block = Block{applies, applies && NamesOnly(line.args, alias_)};
      } else if (EqualsIgnoreCase(keyword, "match")) {
        block = Block{};
      } else if (EqualsIgnoreCase(keyword, "include")) {
        if (depth + 1 > kMaxIncludeDepth) return Status::Error(where + "too many nested includes");
        Status status = Include(line.args, depth + 1, block);
        if (!status.ok()) return status;
      } else if (std::optional<AlgorithmKind> kind = AlgorithmKindOfKeyword(keyword)) {
        TakeAlgorithms(*kind, line, block, AlgorithmLine{"", std::string(fileName), lineNumber});
      } else {
        Status status = Take(line, block.applies, where);
        if (!status.ok()) return status;
      }
    }
    return Status::Ok();
  }

  HostConfig Gathered() const {
    return HostConfig{hostName_, user_, port_, identityFiles_, hostKeyAlias_, algorithms_};
  }

 private:
  Status Include(const std::vector<std::string>& paths, int depth, Block live) {
    for (const std::string& path : paths) {
      GlobMatches matches(IncludePattern(path, context_));
      for (size_t i = 0; i < matches.size(); ++i) {
        Status status = ReadIncludedFile(matches[i], depth, live);
        if (!status.ok()) return status;
      }
    }
    return Status::Ok();
  }

  Status ReadIncludedFile(const std::string& path, int depth, Block live) {
    Result<std::optional<std::string>> text = ReadWholeFile(path);
    if (!text.ok()) return text.status();
    // Gone since the glob saw it: as if it had never matched.
    if (!text.value()) return Status::Ok();
    return ReadText(*text.value(), path, depth, live);
  }

  // Port is checked wherever it appears, as the ssh client does, so that a
  // file ssh refuses is not quietly half-used here.
  Status Take(const ConfigLine& line, bool applies, const std::string& where) {
    const std::string& keyword = line.keyword;
    std::string first = line.args.empty() ? std::string() : line.args.front();
    if (EqualsIgnoreCase(keyword, "port")) {
      std::optional<int> port = ParseConfigPort(first);
      if (!port) return Status::Error(where + "bad port \"" + first + "\"");
      if (applies && !port_) port_ = port;
      return Status::Ok();
    }
    // An empty argument says no more than a missing one.
    if (!applies || first.empty()) return Status::Ok();
    if (EqualsIgnoreCase(keyword, "hostname")) {
      if (hostName_) return Status::Ok();
      Result<std::string> expanded = ExpandHostName(first, alias_);
      if (!expanded.ok()) return BadValue(where, "HostName", first, expanded.status());
      hostName_ = expanded.value();
    } else if (EqualsIgnoreCase(keyword, "user")) {
      if (!user_) user_ = first;
    } else if (EqualsIgnoreCase(keyword, "hostkeyalias")) {
      if (!hostKeyAlias_) hostKeyAlias_ = first;
    } else if (EqualsIgnoreCase(keyword, "identityfile")) {
      return TakeIdentityFile(first, where);
    }
    return Status::Ok();
  }

  // The first value met for the kind wins, as for ssh; names are not checked
  // here, since the ssh client and the SSH library know different ones.
  void TakeAlgorithms(AlgorithmKind kind, const ConfigLine& line, Block block,
                      AlgorithmLine place) {
    if (!block.applies || line.args.empty() || line.args.front().empty()) return;
    if (algorithms_.count(kind) != 0) return;
    place.value = line.args.front();
    place.hostOnly = block.aliasOnly;
    algorithms_.emplace(kind, std::move(place));
  }

  // Kept as written, to be expanded once the connection is known; what can
  // never expand fails here, where the line is known.
  Status TakeIdentityFile(const std::string& value, const std::string& where) {
    if (!EqualsIgnoreCase(value, "none")) {
      Result<std::string> expanded = ExpandIdentityFile(value, context_, ConnectionTokens());
      if (!expanded.ok()) return BadValue(where, "IdentityFile", value, expanded.status());
    }
    identityFiles_.push_back(value);
    return Status::Ok();
  }

  static Status BadValue(const std::string& where, const char* keyword, const std::string& value,
                         const Status& why) {
    return Status::Error(where + keyword + " \"" + value + "\": " + why.message());
  }

  std::string_view alias_;
  const SshConfigContext& context_;
  std::optional<std::string> hostName_;
  std::optional<std::string> user_;
  std::optional<int> port_;
  std::vector<std::string> identityFiles_;
  std::optional<std::string> hostKeyAlias_;
  std::map<AlgorithmKind, AlgorithmLine> algorithms_;
};

}  // namespace

Result<HostConfig> ParseSshConfig(std::string_view text, std::string_view fileName,
                                  std::string_view alias, const SshConfigContext& context) {
  ConfigReader reader(alias, context);
  Status status = reader.ReadText(text, fileName, 0, Block{true, false});
  if (!status.ok()) return status;
  return reader.Gathered();
}

Result<HostConfig> ReadSshConfig(const std::string& path, std::string_view alias,
                                 const SshConfigContext& context) {
  Result<std::optional<std::string>> text = ReadWholeFile(path);
  if (!text.ok()) return text.status();
  if (!text.value()) return HostConfig();
  return ParseSshConfig(*text.value(), path, alias, context);
}

}  // namespace ssh
