/*
 * Formats debug messages as stamped lines and passes each to an injected writer. Print takes the
 * time from the injected clock, has FormatLogLine build the line and writes it, all under one
 * lock, so stamps are taken in the order lines are written.
 */
#include "ssh/logger.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <utility>

#include "base/write.h"

namespace ssh {

Logger::Logger(Writer writer, Clock clock) : writer_(std::move(writer)), clock_(std::move(clock)) {}

std::shared_ptr<Logger> Logger::Stderr() {
  return std::make_shared<Logger>(
      [](std::string_view line) { (void)WriteAll(STDERR_FILENO, line); },
      [] { return std::chrono::system_clock::now(); });
}

void Logger::Print(std::string_view message) {
  std::lock_guard<std::mutex> lock(mutex_);
  writer_(FormatLogLine(clock_(), message));
}

std::string FormatLogLine(std::chrono::system_clock::time_point time, std::string_view message) {
  using namespace std::chrono;
  auto sinceEpoch = time.time_since_epoch();
  // Rounding down, not toward zero, keeps the microseconds from going negative before 1970: -0.25
  // s becomes second -1 plus 750000.
  auto wholeSeconds = floor<seconds>(sinceEpoch);
  auto micros = duration_cast<microseconds>(sinceEpoch - wholeSeconds).count();
  std::time_t clock = static_cast<std::time_t>(wholeSeconds.count());
  std::tm local{};
  localtime_r(&clock, &local);
  char header[64];
  std::snprintf(header, sizeof header, "%04d/%02d/%02d %02d:%02d:%02d.%06lld ",
                local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                local.tm_sec, static_cast<long long>(micros));
  std::string line(header);
  line += message;
  if (message.empty() || message.back() != '\n') line += '\n';
  return line;
}

}  // namespace ssh
