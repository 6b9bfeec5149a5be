#include "base/duration.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Readable {
  std::string text;
  long long seconds;
};

class DurationReads : public testing::TestWithParam<Readable> {};

TEST_P(DurationReads, AsTheSecondsItStandsFor) {
  Result<std::chrono::seconds> parsed = ParseDuration(GetParam().text);
  ASSERT_TRUE(parsed.ok()) << parsed.status().message();
  EXPECT_EQ(parsed.value().count(), GetParam().seconds);
}

INSTANTIATE_TEST_SUITE_P(Units, DurationReads,
                         testing::Values(Readable{"0", 0}, Readable{"90s", 90},
                                         Readable{"15m", 900}, Readable{"1h", 3600},
                                         Readable{"7d", 604800}, Readable{"2w", 1209600},
                                         Readable{"1h30m", 5400}, Readable{"1m1s", 61},
                                         Readable{"0s", 0}, Readable{"007m", 420}));

class DurationRefuses : public testing::TestWithParam<std::string> {};

TEST_P(DurationRefuses, WithWhatADurationLooksLike) {
  Result<std::chrono::seconds> parsed = ParseDuration(GetParam());
  ASSERT_FALSE(parsed.ok());
  EXPECT_TRUE(parsed.status().usage());
  EXPECT_EQ(parsed.status().message(),
            "must be a number and a unit (s, m, h, d or w), such as 90s, 15m, 1h30m or 7d");
}

INSTANTIATE_TEST_SUITE_P(Texts, DurationRefuses,
                         testing::Values("", "-5m", "+5m", "5", "10", "m", "5x", "5M", "1.5h",
                                         " 5m", "5m ", "1h30", "99999999999999999999s",
                                         "5300000w"));

TEST(FormatDuration, TakesTheLargestUnitsThatDivideIt) {
  EXPECT_EQ(FormatDuration(std::chrono::seconds(0)), "0");
  EXPECT_EQ(FormatDuration(std::chrono::seconds(600)), "10m");
  EXPECT_EQ(FormatDuration(std::chrono::seconds(5400)), "1h30m");
  EXPECT_EQ(FormatDuration(std::chrono::seconds(90)), "1m30s");
  EXPECT_EQ(FormatDuration(std::chrono::seconds(1209600 + 86400 + 1)), "2w1d1s");
}

TEST(FormatDuration, IsReadBackAsTheSameTime) {
  for (long long seconds : {1LL, 59LL, 61LL, 3599LL, 86399LL, 700000LL, 31536000LL}) {
    Result<std::chrono::seconds> again = ParseDuration(FormatDuration(std::chrono::seconds(seconds)));
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value().count(), seconds);
  }
}

}  // namespace
