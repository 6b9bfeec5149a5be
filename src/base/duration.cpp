/*
 * Reads and writes durations from one table of units, ordered from the largest down. ParseDuration
 * walks the text group by group, digits then unit, and returns a message at the first mistake; its
 * position in the table may only move forward. FormatDuration goes down the same table, dividing
 * what is left by each unit. Both formatters work on the unsigned magnitude and put the sign in
 * front themselves.
 */
#include "base/duration.h"

#include <array>
#include <cstdint>
#include <limits>

namespace {

struct Unit {
  char letter;
  std::int64_t seconds;
};

// Largest first: the order compound values are written in.
constexpr std::array<Unit, 5> kUnits = {{
    {'w', 7 * 24 * 3600},
    {'d', 24 * 3600},
    {'h', 3600},
    {'m', 60},
    {'s', 1},
}};

constexpr std::string_view kUnitList = "(s, m, h, d or w)";

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The position of the unit in kUnits, or kUnits.size().
std::size_t UnitIndex(std::string_view letters) {
  for (std::size_t i = 0; i < kUnits.size(); ++i) {
    // The whole run of letters must be one letter, so "min" is unknown rather than read as m.
    if (letters.size() == 1 && letters[0] == kUnits[i].letter) return i;
  }
  return kUnits.size();
}

Status Refused(std::string message) {
  return Status::Error(std::move(message));
}

// Magnitude of a duration, safe for the most negative value.
std::uint64_t Magnitude(std::chrono::seconds duration) {
  const std::int64_t count = duration.count();
  // Subtracting as unsigned wraps by definition, whereas negating the lowest 64-bit value as
  // signed would overflow; here it gives 2^63.
  return count < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(count)
                   : static_cast<std::uint64_t>(count);
}

}  // namespace

Result<std::chrono::seconds> ParseDuration(std::string_view text) {
  if (text.empty()) return Refused("empty duration: give a number and a unit, such as 15m or 1h");
  if (text[0] == '-') return Refused("negative duration");
  if (text.find_first_of(" \t") != std::string_view::npos) {
    return Refused("no blanks (1h30m, not 1h 30m)");
  }
  // The one text accepted without a unit: "00" goes on into the loop and is refused for its
  // missing unit.
  if (text == "0") return std::chrono::seconds(0);
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  std::int64_t total = 0;
  std::size_t smallestSoFar = 0;  // units before this index are used up
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t numberStart = at;
    while (at < text.size() && IsDigit(text[at])) ++at;
    if (at == numberStart) {
      return Refused("expected a number at \"" + std::string(text.substr(at)) + "\"");
    }
    const std::string_view digits = text.substr(numberStart, at - numberStart);
    // Checked before the unit is read, since the run of non-digits would otherwise take the point
    // and report "." as an unknown unit.
    if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
      return Refused("whole numbers only (90m, not 1.5h)");
    }
    const std::size_t unitStart = at;
    while (at < text.size() && !IsDigit(text[at])) ++at;
    const std::string_view letters = text.substr(unitStart, at - unitStart);
    if (letters.empty()) {
      return Refused("missing unit after " + std::string(digits) + " " + std::string(kUnitList));
    }
    const std::size_t unit = UnitIndex(letters);
    if (unit == kUnits.size()) {
      return Refused("unknown unit \"" + std::string(letters) + "\" " + std::string(kUnitList));
    }
    // In 1h30m, h (index 2) sets the limit to 3 and m (index 3) passes; in 1h1h the second h is
    // below 3 and is refused.
    if (unit < smallestSoFar) {
      return Refused("units must go from the largest down, each once (1h30m, not 30m1h)");
    }
    smallestSoFar = unit + 1;
    std::int64_t number = 0;
    for (const char digit : digits) {
      // Tested before multiplying, because signed overflow is undefined; the division keeps the
      // test itself in range.
      if (number > (kMax - (digit - '0')) / 10) return Refused("duration too long");
      number = number * 10 + (digit - '0');
    }
    if (number > (kMax - total) / kUnits[unit].seconds) return Refused("duration too long");
    total += number * kUnits[unit].seconds;
  }
  return std::chrono::seconds(total);
}

std::string FormatDuration(std::chrono::seconds duration) {
  std::uint64_t left = Magnitude(duration);
  if (left == 0) return "0";
  std::string text = duration.count() < 0 ? "-" : "";
  for (const Unit& unit : kUnits) {
    const auto size = static_cast<std::uint64_t>(unit.seconds);
    // Units that would be zero are skipped: 5400 seconds passes over w and d, gives 1h, and the
    // 1800 left give 30m.
    if (left < size) continue;
    text += std::to_string(left / size);
    text.push_back(unit.letter);
    left %= size;
  }
  return text;
}

std::string FormatDurationToMinutes(std::chrono::seconds duration) {
  const std::uint64_t magnitude = Magnitude(duration);
  std::string text = duration.count() < 0 ? "-" : "";
  if (magnitude < 60) return text + std::to_string(magnitude) + "s";
  // Days are the largest unit here, so two weeks read "14d 0h 0m".
  const std::uint64_t days = magnitude / 86400;
  const std::uint64_t hours = magnitude % 86400 / 3600;
  const std::uint64_t minutes = magnitude % 3600 / 60;
  // Once the largest unit is shown, every smaller one down to minutes is
  // too, zeros included: a column of these reads the same way down.
  if (days > 0) text += std::to_string(days) + "d ";
  if (days > 0 || hours > 0) text += std::to_string(hours) + "h ";
  return text + std::to_string(minutes) + "m";
}
