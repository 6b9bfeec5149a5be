// Lower-casing in the C locale, as OpenSSH compares host names and token
// letters: a user's locale must not change which line of a file applies.
#pragma once

#include <string>
#include <string_view>

namespace ssh {

inline char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string AsciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = AsciiLower(c);
  return lower;
}

}  // namespace ssh
