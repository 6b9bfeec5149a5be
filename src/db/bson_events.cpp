/*
 * Holds the parts of BSON reading that do not depend on the type receiving the events.
 * EmitBsonEvents runs a BsonWalker over the document; the walker calls back here for hex, base64,
 * dates and repaired text, and the outcome it ends with becomes a Status. Nothing is kept between
 * calls: callers own the buffers, and for hex and dates must make them large enough beforehand.
 */
#include "db/bson_events.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "db/bson_walker.h"

namespace db {
namespace {

// Days since 1970-01-01 to the civil date (proleptic Gregorian calendar).
void CivilFromDays(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day) {
  // Counts from 0000-03-01 instead, so that a year starts in March and its leap day comes last.
  // Day 59 becomes 719527: era 4, day 135139 of it, year 370 of the era, day 0 of that year, so 1
  // March 1970.
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
  const unsigned yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned shifted = (5 * dayOfYear + 2) / 153;
  day = dayOfYear - (153 * shifted + 2) / 5 + 1;
  month = shifted < 10 ? shifted + 3 : shifted - 9;
  year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

}  // namespace

Status StatusOf(WalkOutcome outcome) {
  switch (outcome) {
    case WalkOutcome::kOk:
      break;
    case WalkOutcome::kCorrupt:
      return Status::Error("corrupt BSON document");
    case WalkOutcome::kTooDeep:
      // The 200 is written out here and must follow kMaxBsonDepth.
      return Status::Error("BSON document nested more than 200 levels deep");
  }
  return Status::Ok();
}

std::string_view ReplaceBadUtf8(std::string_view text, std::size_t valid, std::string& scratch) {
  scratch.assign(text.substr(0, valid));
  for (std::size_t i = valid; i < text.size();) {
    const std::size_t n = DecodeUtf8(text, i).size;
    if (n == 0) {
      scratch += "\xEF\xBF\xBD";
      // Skips a single byte, so a well-formed sequence starting right after it is still kept.
      ++i;
    } else {
      scratch.append(text.substr(i, n));
      i += n;
    }
  }
  return scratch;
}

void PutHex(const std::uint8_t* bytes, std::size_t size, char* out) {
  // The two digits of every byte, looked up: every object id passes here.
  static constexpr std::array<char, 512> kPairs = [] {
    constexpr char kDigits[] = "0123456789abcdef";
    std::array<char, 512> pairs{};
    for (std::size_t byte = 0; byte < 256; ++byte) {
      pairs[2 * byte] = kDigits[byte >> 4];
      pairs[2 * byte + 1] = kDigits[byte & 0x0F];
    }
    return pairs;
  }();
  for (std::size_t i = 0; i < size; ++i) std::memcpy(out + 2 * i, &kPairs[2 * bytes[i]], 2);
}

void AppendBase64(std::string& out, const std::uint8_t* bytes, std::size_t size) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  out.reserve(out.size() + (size + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    const std::uint32_t v =
        (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One byte left, 0x4D, gives v = 0x4D0000 and so "TQ=="; two bytes left give three digits and
  // one '='.
  if (const std::size_t rest = size - i; rest > 0) {
    std::uint32_t v = std::uint32_t{bytes[i]} << 16;
    if (rest == 2) v |= std::uint32_t{bytes[i + 1]} << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
}

// ms must be from 0 to below kEndOfYear9999Ms, which BsonWalker::Date checks first: a negative
// remainder would wrap when cast to unsigned.
std::size_t PutDateText(std::int64_t ms, char* text) {
  const std::int64_t seconds = ms / 1000;
  auto millis = static_cast<unsigned>(ms % 1000);
  std::int64_t year;
  unsigned month, day;
  CivilFromDays(seconds / 86400, year, month, day);
  const auto secondOfDay = static_cast<unsigned>(seconds % 86400);
  auto size = static_cast<std::size_t>(
      std::snprintf(text, kDateTextSize, "%04d-%02u-%02uT%02u:%02u:%02u", static_cast<int>(year),
                    month, day, secondOfDay / 3600, secondOfDay / 60 % 60, secondOfDay % 60));
  if (millis != 0) {
    text[size++] = '.';
    // Stops once nothing is left, which drops trailing zeros: 50 ms gives the digits 0 and 5, so
    // ".05", and 500 ms gives ".5".
    for (unsigned unit = 100; millis != 0; unit /= 10) {
      text[size++] = static_cast<char>('0' + millis / unit);
      millis %= unit;
    }
  }
  text[size++] = 'Z';
  return size;
}

Status EmitBsonEvents(const bson_t& bson, render::ValueEvents& events) {
  return StatusOf(BsonWalker<render::ValueEvents>(events).Walk(bson));
}

}  // namespace db
