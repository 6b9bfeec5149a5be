/*
 * Parses .env text into ordered pairs and puts them into the process environment. Each line passes
 * through a fixed chain: the comment is cut, the line is split at its separator, the key is
 * trimmed, and the value is unquoted and expanded. Two things are carried from line to line: the
 * values seen so far, which later lines can refer to, and the budget for substitutions. LoadDotEnv
 * touches the environment only after the whole text has parsed.
 */
#include "config/dotenv.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

namespace config {
namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  return s;
}

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Strips spaces only, unlike the trimming of keys: a tab beside a value stays part of it.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Empty parts are kept, so n separators give n + 1 parts and joining them again restores the text.
// CutComment relies on this to keep "##" inside quotes.
std::vector<std::string_view> SplitAll(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t pos = s.find(sep); pos != std::string_view::npos; pos = s.find(sep, start)) {
    parts.push_back(s.substr(start, pos - start));
    start = pos + 1;
  }
  parts.push_back(s.substr(start));
  return parts;
}

size_t Count(std::string_view s, char c) {
  size_t n = 0;
  for (char x : s) n += x == c;
  return n;
}

bool IsSkipped(std::string_view line) {
  std::string_view rest = TrimLeft(line);
  return rest.empty() || rest.front() == '#';
}

// A "#" outside quotes starts a comment; one inside a quoted value is kept.
// A segment holding a lone quote opens or closes the quoted part.
std::string CutComment(std::string_view line) {
  if (line.find('#') == std::string_view::npos) return std::string(line);
  std::vector<std::string_view> kept;
  bool quoted = false;
  for (std::string_view segment : SplitAll(line, '#')) {
    // For K="a#b" # c the segments are K="a, then b" and then c. The first opens the quotes, the
    // second closes them and is kept, and the third falls outside and is dropped, which leaves
    // K="a#b".
    if (Count(segment, '"') == 1 || Count(segment, '\'') == 1) {
      quoted = !quoted;
      if (!quoted) {
        kept.push_back(segment);
        continue;
      }
    }
    if (kept.empty() || quoted) kept.push_back(segment);
  }
  std::string out;
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out += '#';
    out += kept[i];
  }
  return out;
}

std::string ParseKey(std::string_view raw) {
  std::string_view key = TrimLeft(raw);
  constexpr std::string_view kExport = "export";
  // The word counts as a prefix only when white space follows: "export A" gives the key A, while
  // "exported" stays whole.
  if (key.size() > kExport.size() && key.substr(0, kExport.size()) == kExport &&
      IsSpace(key[kExport.size()])) {
    key = TrimLeft(key.substr(kExport.size()));
  }
  return std::string(TrimRight(key));
}

bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

using Seen = std::map<std::string, std::string, std::less<>>;

// $NAME, ${NAME} (and $(NAME, whose "(" is swallowed) take the value an
// earlier line gave NAME; "\$" is a literal dollar.
// Substitutes earlier values; budget is what substitutions may still add in
// this file. Fails when it runs out: lines that repeat an earlier variable
// could otherwise double a value line after line until memory runs out.
std::optional<std::string> Expand(std::string_view s, const Seen& seen, size_t& budget) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == '\\' && i + 1 < s.size() && s[i + 1] == '$') {
      out += '$';
      i += 2;
      continue;
    }
    if (c != '$') {
      out += c;
      ++i;
      continue;
    }
    size_t j = i + 1;
    if (j < s.size() && s[j] == '(') ++j;
    if (j < s.size() && s[j] == '{') ++j;
    size_t nameStart = j;
    while (j < s.size() && IsNameChar(s[j])) ++j;
    // No name follows, so only the dollar is consumed and the text after it is read as usual.
    // Lower-case letters aren't name characters, so "$home" stays as written.
    if (j == nameStart) {
      out += '$';
      ++i;
      continue;
    }
    std::string_view name = s.substr(nameStart, j - nameStart);
    if (j < s.size() && s[j] == '}') ++j;
    // A name that no earlier line set expands to nothing; the process environment isn't consulted.
    // Substituted text isn't scanned again.
    if (auto it = seen.find(name); it != seen.end()) {
      // Compared before subtracting, as the unsigned budget would wrap around. If a 1024-byte
      // value is doubled line after line, nine lines use 1046528 of the 1048576 bytes and the
      // tenth fails.
      if (it->second.size() > budget) return std::nullopt;
      budget -= it->second.size();
      out += it->second;
    }
    i = j;
  }
  return out;
}

// Works in two passes: the first makes line feeds and carriage returns, the second drops the
// backslash before other characters. A backslash before a dollar is left for Expand, which needs
// it to tell a literal dollar from a variable.
std::string Unescape(std::string_view s) {
  std::string controls;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == 'n' || s[i + 1] == 'r')) {
      controls += s[i + 1] == 'n' ? '\n' : '\r';
      ++i;
    } else {
      controls += s[i];
    }
  }
  std::string out;
  for (size_t i = 0; i < controls.size(); ++i) {
    if (controls[i] == '\\' && i + 1 < controls.size() && controls[i + 1] != '$') {
      out += controls[i + 1];
      ++i;
    } else {
      out += controls[i];
    }
  }
  return out;
}

std::optional<std::string> ParseValue(std::string_view raw, const Seen& seen, size_t& budget) {
  std::string_view value = TrimBlanks(raw);
  // Shorter text can't hold a pair of quotes, and the length computed for inner would wrap around
  // on an empty value.
  if (value.size() < 2) return std::string(value);
  char first = value.front();
  char last = value.back();
  std::string_view inner = value.substr(1, value.size() - 2);
  if (first == '\'' && last == '\'') return std::string(inner);
  // Unescaping comes first so that backslashes within substituted values are left alone. Unquoted
  // values skip this step, so a \n in them stays two characters.
  if (first == '"' && last == '"') return Expand(Unescape(inner), seen, budget);
  return Expand(value, seen, budget);
}

}  // namespace

Result<EnvPairs> ParseDotEnv(std::string_view text) {
  EnvPairs pairs;
  Seen seen;
  size_t budget = kMaxDotEnvExpansion;
  std::vector<std::string_view> lines = SplitAll(text, '\n');
  if (!text.empty() && text.back() == '\n') lines.pop_back();
  for (size_t number = 1; number <= lines.size(); ++number) {
    std::string_view line = lines[number - 1];
    // The line's text may hold a secret, so errors name only its number.
    if (line.size() > kMaxDotEnvLine) {
      return Status::Error("line " + std::to_string(number) + " is too long");
    }
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (IsSkipped(line)) continue;
    std::string content = CutComment(line);
    size_t colon = content.find(':');
    size_t equals = content.find('=');
    // The earlier separator wins: "A:b=c" gives the key A and the value "b=c". A missing "=" is
    // npos, larger than any position, so a colon alone also works.
    size_t split = (colon != std::string::npos && colon < equals) ? colon : equals;
    if (split == std::string::npos) {
      return Status::Error("line " + std::to_string(number) + " has no \"=\" or \":\"");
    }
    std::string key = ParseKey(std::string_view(content).substr(0, split));
    std::optional<std::string> expanded =
        ParseValue(std::string_view(content).substr(split + 1), seen, budget);
    if (!expanded) {
      return Status::Error("line " + std::to_string(number) + " expands variables too far");
    }
    std::string value = std::move(*expanded);
    // The value was expanded before this update, so a line can build on its own key: A=1 followed
    // by A=${A}2 gives 12.
    if (auto it = seen.find(key); it != seen.end()) {
      it->second = value;
      for (auto& pair : pairs) {
        if (pair.first == key) pair.second = value;
      }
    } else {
      seen.emplace(key, value);
      pairs.emplace_back(key, value);
    }
  }
  return pairs;
}

std::vector<std::string> ApplyToEnvironment(const EnvPairs& pairs) {
  std::vector<std::string> set;
  for (const auto& [key, value] : pairs) {
    // setenv refuses names that are empty or hold "="; such lines can never
    // be looked up, so they are left out.
    if (std::getenv(key.c_str()) != nullptr) continue;
    if (::setenv(key.c_str(), value.c_str(), 0) == 0) set.push_back(key);
  }
  return set;
}

Result<std::vector<std::string>> LoadDotEnv(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return Status::Error("cannot open " + path);
  std::ostringstream text;
  // An empty file sets the fail bit on text, not on file, so it passes the check below and yields
  // no pairs.
  text << file.rdbuf();
  if (file.bad()) return Status::Error("cannot read " + path);
  Result<EnvPairs> pairs = ParseDotEnv(text.str());
  if (!pairs.ok()) return pairs.status();
  return ApplyToEnvironment(pairs.value());
}

}  // namespace config
