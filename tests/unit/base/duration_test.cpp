/*
 * Checks the reading and writing of durations as whole seconds with tables of cases, each walked
 * by one loop that names the failing row. ParseDuration is held to exact values and exact error
 * texts, FormatDuration and FormatDurationToMinutes to exact output. The last test joins the two
 * directions by parsing what was formatted. The extremes of a 64-bit count appear throughout,
 * since that is where arithmetic would overflow.
 */
#include "base/duration.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <string>

namespace {

using std::chrono::seconds;

constexpr std::int64_t kMinute = 60;
constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kWeek = 604800;
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

struct Accepted {
  const char* text;
  std::int64_t seconds;
};

TEST(ParseDuration, ReadsEachUnitAndCompoundsFromTheLargestDown) {
  // The last row adds up to the maximum exactly: 15250284452471 weeks are 9223372036854460800
  // seconds, and 3d15h30m7s adds the remaining 315007. A unit with a count of zero is accepted and
  // adds nothing.
  const Accepted cases[] = {
      {"0", 0},
      {"0s", 0},
      {"0w", 0},
      {"90s", 90},
      {"15m", 15 * kMinute},
      {"1h", kHour},
      {"7d", 7 * kDay},
      {"2w", 2 * kWeek},
      {"1h30m", kHour + 30 * kMinute},
      {"1w2d3h4m5s", kWeek + 2 * kDay + 3 * kHour + 4 * kMinute + 5},
      {"2d0h5s", 2 * kDay + 5},
      {"120m", 120 * kMinute},  // a unit need not be full
      {"007m", 7 * kMinute},
      // The largest whole number of seconds, and weeks just below it.
      {"9223372036854775807s", kMax},
      {"15250284452471w", 15250284452471 * kWeek},
      {"15250284452471w3d15h30m7s", kMax},
  };
  for (const Accepted& c : cases) {
    Result<seconds> parsed = ParseDuration(c.text);
    // Stops at the first text refused, since there is then no value to compare.
    ASSERT_TRUE(parsed.ok()) << c.text << ": " << parsed.status().message();
    EXPECT_EQ(parsed.value().count(), c.seconds) << c.text;
  }
}

struct Refused {
  const char* text;
  const char* message;
};

TEST(ParseDuration, SaysWhatIsWrong) {
  // The rows also fix which error wins. In "1hm" the letters are taken together as the unit "hm",
  // "-0" is refused for its sign although it is zero, and "15250284452471w1w" is refused for its
  // repeated unit although the sum would be too long as well.
  const Refused cases[] = {
      {"", "empty duration: give a number and a unit, such as 15m or 1h"},
      {"-5m", "negative duration"},
      {"-0", "negative duration"},
      {"+5m", "expected a number at \"+5m\""},
      {"h", "expected a number at \"h\""},
      {"1hm", "unknown unit \"hm\" (s, m, h, d or w)"},
      {"15", "missing unit after 15 (s, m, h, d or w)"},
      {"00", "missing unit after 00 (s, m, h, d or w)"},
      {"1h30", "missing unit after 30 (s, m, h, d or w)"},
      {"15x", "unknown unit \"x\" (s, m, h, d or w)"},
      {"15min", "unknown unit \"min\" (s, m, h, d or w)"},
      {"1H", "unknown unit \"H\" (s, m, h, d or w)"},
      {"1.5h", "whole numbers only (90m, not 1.5h)"},
      {"1,5h", "whole numbers only (90m, not 1.5h)"},
      {"1h 30m", "no blanks (1h30m, not 1h 30m)"},
      {" 1h", "no blanks (1h30m, not 1h 30m)"},
      {"30m1h", "units must go from the largest down, each once (1h30m, not 30m1h)"},
      {"1h1h", "units must go from the largest down, each once (1h30m, not 30m1h)"},
      {"1s1w", "units must go from the largest down, each once (1h30m, not 30m1h)"},
      // One past the largest, as a number and as a sum.
      {"9223372036854775808s", "duration too long"},
      {"15250284452472w", "duration too long"},
      {"15250284452471w1w", "units must go from the largest down, each once (1h30m, not 30m1h)"},
      {"15250284452471w3d15h30m8s", "duration too long"},
  };
  for (const Refused& c : cases) {
    Result<seconds> parsed = ParseDuration(c.text);
    ASSERT_FALSE(parsed.ok()) << c.text;
    EXPECT_EQ(parsed.status().message(), c.message) << c.text;
  }
}

// One count of seconds with both of its written forms.
struct Formatted {
  std::int64_t seconds;
  const char* compact;
  const char* toMinutes;
};

TEST(FormatDuration, CompactAndToTheMinute) {
  // The compact form leaves out units that are zero and counts in weeks, so 45 days become 6w3d.
  // The other form stops at days, keeps the zero units below its largest one, and drops the
  // seconds from a minute up: 90 gives "1m" and -90 gives "-1m". The smallest count has no
  // positive counterpart in 64 bits, so its sign cannot be removed by plain negation.
  const Formatted cases[] = {
      {0, "0", "0s"},
      {1, "1s", "1s"},
      {59, "59s", "59s"},
      {60, "1m", "1m"},
      {61, "1m1s", "1m"},
      {90, "1m30s", "1m"},
      {kHour - 1, "59m59s", "59m"},
      {kHour, "1h", "1h 0m"},
      {kHour + 30 * kMinute, "1h30m", "1h 30m"},
      {kDay, "1d", "1d 0h 0m"},
      {3 * kDay + 4 * kHour + 12 * kMinute + 59, "3d4h12m59s", "3d 4h 12m"},
      {kDay + 5 * kMinute, "1d5m", "1d 0h 5m"},
      {kWeek, "1w", "7d 0h 0m"},
      {45 * kDay + 3 * kHour + 2 * kMinute, "6w3d3h2m", "45d 3h 2m"},
      {-90, "-1m30s", "-1m"},
      {-5, "-5s", "-5s"},
      {std::numeric_limits<std::int64_t>::min(), "-15250284452471w3d15h30m8s",
       "-106751991167300d 15h 30m"},
  };
  for (const Formatted& c : cases) {
    EXPECT_EQ(FormatDuration(seconds(c.seconds)), c.compact) << c.seconds;
    EXPECT_EQ(FormatDurationToMinutes(seconds(c.seconds)), c.toMinutes) << c.seconds;
  }
}

TEST(FormatDuration, ReadsBackAsTheSameDuration) {
  // No negative samples, because ParseDuration refuses a sign. 86401 formats as 1d1s, with the
  // hours and minutes between them missing, and 1000000 as 1w4d13h46m40s.
  const std::int64_t samples[] = {0,     1,         59,      60,           3599, 3600,
                                  86399, 86400 + 1, 1000000, 123456789012, kMax};
  for (const std::int64_t count : samples) {
    const std::string text = FormatDuration(seconds(count));
    Result<seconds> parsed = ParseDuration(text);
    ASSERT_TRUE(parsed.ok()) << text << ": " << parsed.status().message();
    EXPECT_EQ(parsed.value().count(), count) << text;
  }
}

}  // namespace
