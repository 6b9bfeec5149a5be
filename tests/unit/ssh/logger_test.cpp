/*
 * Checks the text of a log line and how a logger hands lines on. Each test runs with TZ set to a
 * zone away from UTC and puts the old value back afterwards. The logger tests pass in a sink that
 * collects lines and a clock fixed at Morning(), so whole lines can be compared exactly.
 */
#include "ssh/logger.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace ssh {
namespace {

using std::chrono::system_clock;

// Local time 2024-01-31 09:05:07.004512 in the zone given by TZ.
system_clock::time_point Morning() {
  std::tm tm{};
  tm.tm_year = 2024 - 1900;
  tm.tm_mon = 0;
  tm.tm_mday = 31;
  tm.tm_hour = 9;
  tm.tm_min = 5;
  tm.tm_sec = 7;
  // -1 lets mktime work out daylight saving from the zone.
  tm.tm_isdst = -1;
  // time_t counts whole seconds here, so the 4512 microseconds are added afterwards and print as
  // .004512.
  return system_clock::from_time_t(std::mktime(&tm)) + std::chrono::microseconds(4512);
}

class LoggerTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    if (tz != nullptr) oldTz_ = tz;
    // Kept apart from the text, since an empty TZ is not the same as an unset one.
    hadTz_ = tz != nullptr;
    // A zone away from UTC shows that the header uses local time.
    ::setenv("TZ", "Asia/Kolkata", 1);
    ::tzset();
  }
  void TearDown() override {
    if (hadTz_) {
      ::setenv("TZ", oldTz_.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  std::string oldTz_;
  bool hadTz_ = false;
};

TEST_F(LoggerTest, HeaderIsLocalDateTimeToTheMicrosecond) {
  EXPECT_EQ(FormatLogLine(Morning(), "accepting connections at 127.0.0.1:50212"),
            "2024/01/31 09:05:07.004512 accepting connections at 127.0.0.1:50212\n");
  // 03:30 UTC is 09:00 in Kolkata.
  system_clock::time_point utc = system_clock::from_time_t(1706671800);
  EXPECT_EQ(FormatLogLine(utc, "x"), "2024/01/31 09:00:00.000000 x\n");
}

TEST_F(LoggerTest, EveryLineEndsWithExactlyOneLineFeed) {
  std::vector<std::string> lines;
  Logger logger([&](std::string_view line) { lines.emplace_back(line); }, [] { return Morning(); });
  logger.Print("connected to 10.0.0.1:2222 (1 of 2)\n");
  logger.Print("accepted connection from 127.0.0.1:50213");
  logger.Print("");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "2024/01/31 09:05:07.004512 connected to 10.0.0.1:2222 (1 of 2)\n");
  EXPECT_EQ(lines[1], "2024/01/31 09:05:07.004512 accepted connection from 127.0.0.1:50213\n");
  EXPECT_EQ(lines[2], "2024/01/31 09:05:07.004512 \n");
}

TEST_F(LoggerTest, LinesFromThreadsStayWhole) {
  std::vector<std::string> lines;
  Logger logger([&](std::string_view line) { lines.emplace_back(line); }, [] { return Morning(); });
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&logger, t] {
      for (int i = 0; i < 200; ++i) logger.Print("thread " + std::to_string(t));
    });
  }
  // Joined before lines is read, so that no thread is still appending: 4 threads of 200 lines make
  // 800.
  for (auto& thread : threads) thread.join();
  ASSERT_EQ(lines.size(), 800u);
  for (const std::string& line : lines) {
    // 26 characters of time, a space and "thread " make 34; one digit and the line feed make 36.
    EXPECT_EQ(line.substr(0, 34), "2024/01/31 09:05:07.004512 thread ");
    EXPECT_EQ(line.size(), 36u);
  }
}

}  // namespace
}  // namespace ssh
