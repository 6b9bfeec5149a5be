#include "base/duration.h"

#include <cstdint>
#include <limits>

namespace {

struct Unit {
  char letter;
  std::int64_t seconds;
};

constexpr Unit kUnits[] = {
    {'w', 7 * 24 * 3600}, {'d', 24 * 3600}, {'h', 3600}, {'m', 60}, {'s', 1}};

// A hundred years: more than anyone means, and far from overflowing.
constexpr std::int64_t kLongest = 100LL * 366 * 24 * 3600;

Status Unreadable() {
  return Status::UsageError(
      "must be a number and a unit (s, m, h, d or w), such as 90s, 15m, 1h30m or 7d");
}

}  // namespace

Result<std::chrono::seconds> ParseDuration(std::string_view text) {
  if (text == "0") return std::chrono::seconds(0);
  if (text.empty()) return Unreadable();
  std::int64_t total = 0;
  std::string_view rest = text;
  while (!rest.empty()) {
    std::int64_t number = 0;
    std::size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') {
      number = number * 10 + (rest[digits] - '0');
      if (number > kLongest) return Unreadable();
      ++digits;
    }
    if (digits == 0 || digits == rest.size()) return Unreadable();
    std::int64_t unit = 0;
    for (const Unit& candidate : kUnits) {
      if (candidate.letter == rest[digits]) unit = candidate.seconds;
    }
    if (unit == 0) return Unreadable();
    total += number * unit;
    if (total > kLongest) return Unreadable();
    rest.remove_prefix(digits + 1);
  }
  return std::chrono::seconds(total);
}

std::string FormatDuration(std::chrono::seconds seconds) {
  std::int64_t left = seconds.count();
  if (left <= 0) return "0";
  std::string text;
  for (const Unit& unit : kUnits) {
    if (left >= unit.seconds) {
      text += std::to_string(left / unit.seconds) + unit.letter;
      left %= unit.seconds;
    }
  }
  return text;
}
