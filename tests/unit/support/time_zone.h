// TimeZone: sets TZ for as long as it lives, then puts back what was there,
// so that a test of local times never depends on the machine's zone.
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

class TimeZone {
 public:
  TimeZone() {
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
  }
  explicit TimeZone(const char* tz) : TimeZone() { Set(tz); }
  ~TimeZone() {
    if (saved_) {
      ::setenv("TZ", saved_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    tzset();
  }
  TimeZone(const TimeZone&) = delete;
  TimeZone& operator=(const TimeZone&) = delete;

  static void Set(const char* tz) { ::setenv("TZ", tz, 1); }

 private:
  std::optional<std::string> saved_;
};
