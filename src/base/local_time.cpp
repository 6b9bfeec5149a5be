#include "base/local_time.h"

#include <ctime>
#include <limits>

namespace {

// The broken-down local time of the moment, or nothing.
std::optional<std::tm> LocalTime(std::int64_t secondsSince1970) {
  if (secondsSince1970 < std::numeric_limits<std::time_t>::min() ||
      secondsSince1970 > std::numeric_limits<std::time_t>::max()) {
    return std::nullopt;
  }
  // localtime_r, unlike localtime, need not read TZ again; tzset makes it.
  tzset();
  const auto moment = static_cast<std::time_t>(secondsSince1970);
  std::tm local{};
  if (localtime_r(&moment, &local) == nullptr) return std::nullopt;
  return local;
}

std::optional<std::string> Format(std::int64_t secondsSince1970, const char* format) {
  const std::optional<std::tm> local = LocalTime(secondsSince1970);
  if (!local) return std::nullopt;
  char text[64];
  const std::size_t size = std::strftime(text, sizeof text, format, &*local);
  if (size == 0) return std::nullopt;
  return std::string(text, size);
}

}  // namespace

std::optional<std::string> LocalDateTimeToMinute(std::int64_t secondsSince1970) {
  return Format(secondsSince1970, "%Y-%m-%d %H:%M");
}

std::optional<std::string> LocalIso8601(std::int64_t secondsSince1970) {
  // %z gives +hhmm; ISO 8601's extended form, which the date takes here, wants +hh:mm.
  std::optional<std::string> text = Format(secondsSince1970, "%Y-%m-%dT%H:%M:%S%z");
  if (!text || text->size() < 5) return std::nullopt;
  text->insert(text->size() - 2, ":");
  return text;
}
