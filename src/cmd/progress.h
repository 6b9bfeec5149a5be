// Progress: while a long retrieval runs, one line on standard error,
// rewritten in place: documents, bytes, rate and time so far. Shown only
// when standard error is a terminal and the debug log is off, only once
// retrieval has taken more than a second, and erased when it ends, so that
// nothing of it remains on the screen or reaches a pipe or file.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace cmd {

class Progress {
 public:
  // Shown when enabled (the debug log is off) and standard error is a
  // terminal.
  explicit Progress(bool enabled);
  ~Progress();  // erases the line
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // One more document of this many bytes has arrived.
  void Arrived(std::size_t bytes);

 private:
  using Clock = std::chrono::steady_clock;
  void Show(Clock::time_point now);

  bool enabled_;
  bool shown_ = false;
  Clock::time_point started_;
  Clock::time_point nextUpdate_;
  std::uint64_t documents_ = 0;
  std::uint64_t bytes_ = 0;
};

}  // namespace cmd
