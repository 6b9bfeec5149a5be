#include "db/reply_wait.h"

#include <cstdio>

#include "base/test_setting.h"

namespace db {

std::chrono::milliseconds ReplyTimeout() {
  const auto fallback = std::chrono::duration_cast<std::chrono::milliseconds>(kReplyTimeout);
  return std::chrono::milliseconds(TestSetting("LANSCRY_TEST_REPLY_TIMEOUT_MS", fallback.count()));
}

std::string LimitText(std::chrono::milliseconds limit) {
  char text[32];
  std::snprintf(text, sizeof text, "%g s", static_cast<double>(limit.count()) / 1000);
  return text;
}

Status RequestFailed(const bson_error_t& error, std::string_view request,
                     std::chrono::nanoseconds waited) {
  const std::chrono::milliseconds limit = ReplyTimeout();
  // The library ends the wait at the limit, as measured by its own clock:
  // a little less on ours is still the whole limit.
  const bool timedOut = waited >= limit - limit / 20;
  if (!timedOut) return Status::Error(error.message);
  return Status::Error("the device's database did not answer " + std::string(request) + " within " +
                       LimitText(limit) + ": " + error.message);
}

}  // namespace db
