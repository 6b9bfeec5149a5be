/*
 * Turns numbers that count seconds into dates or durations. AppendInForm has WholeSeconds decide
 * whether the value qualifies, then lets the formatter for the form make the text. It adds to out
 * only once that text exists, so a false result leaves out as it was.
 */
#include "render/cell_form.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>

#include "base/duration.h"
#include "base/local_time.h"

namespace render {
namespace {

constexpr double kLastMoment = 253402300799.0;  // 9999-12-31 23:59:59 UTC
// Below 2^63, so that the whole number converts to 64 bits exactly.
constexpr double kLongestDuration = 9223372036854775808.0;

// The value as a whole number of seconds from 0 below limit, or nothing.
std::optional<std::int64_t> WholeSeconds(const Document& value, double limit, bool limitIncluded) {
  if (!value.is_number()) return std::nullopt;
  const double number = value.get<double>();
  // Written as a negation so that NaN, which fails every comparison, is refused too. 12.5 is
  // refused because its floor is 12.
  if (!(number >= 0) || std::floor(number) != number) return std::nullopt;
  // The last moment is itself valid, while 2^63 is one more than 64 signed bits hold and must be
  // left out.
  if (limitIncluded ? number > limit : number >= limit) return std::nullopt;
  return static_cast<std::int64_t>(number);
}

bool AppendText(std::string& out, const std::optional<std::string>& text) {
  if (!text) return false;
  out.append(*text);
  return true;
}

}  // namespace

bool AppendInForm(std::string& out, const Document& value, CellForm form) {
  switch (form) {
    case CellForm::Stored:
      return false;
    case CellForm::LocalMinute:
    case CellForm::LocalIso: {
      const std::optional<std::int64_t> moment = WholeSeconds(value, kLastMoment, true);
      if (!moment) return false;
      return AppendText(out, form == CellForm::LocalMinute ? LocalDateTimeToMinute(*moment)
                                                           : LocalIso8601(*moment));
    }
    case CellForm::Duration: {
      const std::optional<std::int64_t> seconds = WholeSeconds(value, kLongestDuration, false);
      if (!seconds) return false;
      out.append(FormatDurationToMinutes(std::chrono::seconds(*seconds)));
      return true;
    }
  }
  return false;
}

}  // namespace render
