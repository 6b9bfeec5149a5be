// Logger: the tunnel's debug log. Each line is a header with the local date
// and time to the microsecond ("2024/01/31 09:05:07.004512 "), the message,
// and one line feed unless the message already ends with one. A line is
// handed to the writer whole, in one call, under the logger's lock, so lines
// from different threads never mix.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace ssh {

class Logger {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;
  using Writer = std::function<void(std::string_view line)>;

  Logger(Writer writer, Clock clock);

  // A logger that writes to standard error with the system clock.
  static std::shared_ptr<Logger> Stderr();

  void Print(std::string_view message);

 private:
  std::mutex mutex_;
  Writer writer_;
  Clock clock_;
};

// The whole line for message logged at time (local time zone).
std::string FormatLogLine(std::chrono::system_clock::time_point time, std::string_view message);

}  // namespace ssh
