#include "base/local_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "../support/time_zone.h"

namespace {

// Sets TZ for one test and puts back what was there.
class LocalTimeTest : public testing::Test {
 protected:
  static void Zone(const char* tz) { TimeZone::Set(tz); }

 private:
  TimeZone zone_;
};

struct Case {
  const char* zone;  // POSIX TZ rules: no zone files needed
  std::int64_t seconds;
  const char* toMinute;
  const char* iso;
};

TEST_F(LocalTimeTest, InTheZoneTzNames) {
  const Case cases[] = {
      {"UTC0", 0, "1970-01-01 00:00", "1970-01-01T00:00:00+00:00"},
      {"UTC0", 59, "1970-01-01 00:00", "1970-01-01T00:00:59+00:00"},
      {"UTC0", 253402300799, "9999-12-31 23:59", "9999-12-31T23:59:59+00:00"},
      // Central Europe: an hour ahead in winter, two in summer, with the
      // change at 01:00 UTC on the last Sunday of March.
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1797547792, "2026-12-17 23:49", "2026-12-17T23:49:52+01:00"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1782907200, "2026-07-01 14:00", "2026-07-01T14:00:00+02:00"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1774745999, "2026-03-29 01:59", "2026-03-29T01:59:59+01:00"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1774746000, "2026-03-29 03:00", "2026-03-29T03:00:00+02:00"},
      // Offsets of half an hour, and behind UTC (the day before).
      {"<+0530>-5:30", 0, "1970-01-01 05:30", "1970-01-01T05:30:00+05:30"},
      {"<-03>3", 0, "1969-12-31 21:00", "1969-12-31T21:00:00-03:00"},
  };
  for (const Case& c : cases) {
    Zone(c.zone);
    EXPECT_EQ(LocalDateTimeToMinute(c.seconds), std::optional<std::string>(c.toMinute))
        << c.zone << " " << c.seconds;
    EXPECT_EQ(LocalIso8601(c.seconds), std::optional<std::string>(c.iso))
        << c.zone << " " << c.seconds;
  }
}

TEST_F(LocalTimeTest, AChangedTzIsSeenAtOnce) {
  Zone("UTC0");
  EXPECT_EQ(LocalDateTimeToMinute(0), std::optional<std::string>("1970-01-01 00:00"));
  Zone("<+02>-2");
  EXPECT_EQ(LocalDateTimeToMinute(0), std::optional<std::string>("1970-01-01 02:00"));
}

TEST_F(LocalTimeTest, NothingForAMomentTheSystemCannotConvert) {
  Zone("UTC0");
  // Past the years a struct tm can count (a 32-bit int of years from 1900).
  EXPECT_EQ(LocalDateTimeToMinute(INT64_MAX), std::nullopt);
  EXPECT_EQ(LocalIso8601(INT64_MIN), std::nullopt);
}

}  // namespace
