// Progress: while a long retrieval runs, one line on standard error,
// rewritten in place: documents, bytes, rate and time so far. Shown only
// when standard error is a terminal and the debug log is off, only once
// retrieval has taken more than a second, and erased when it ends, so that
// nothing of it remains on the screen or reaches a pipe or file.
//
// While the device's database keeps the command waiting (2 s and more
// without a document), the line says what is awaited instead:
// "waiting for the device's database: find on ace.user, 12 s"; the progress
// line takes its place once documents arrive.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace cmd {

class Progress {
 public:
  // Shown when enabled (the debug log is off) and standard error is a
  // terminal. For the waiting line: request names what is asked of the
  // database ("find on ace.user"), later what is awaited once documents
  // have come ("more of ace.user"); no waiting line without them.
  explicit Progress(bool enabled, std::string request = "", std::string later = "");
  ~Progress();  // erases the line
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // One more document of this many bytes has arrived.
  void Arrived(std::size_t bytes);

 private:
  using Clock = std::chrono::steady_clock;
  void Show(Clock::time_point now);
  void WatchForWaits();
  void ShowWaiting(long long seconds);
  void Write(const char* line);

  bool enabled_;
  std::string request_;
  std::string later_;
  Clock::time_point started_;
  Clock::time_point nextUpdate_;
  // Written by the thread that takes the documents only, read by the
  // watcher to tell whether documents still arrive.
  std::atomic<std::uint64_t> documents_{0};
  std::uint64_t bytes_ = 0;

  std::mutex mutex_;  // the line on the terminal, and stopping the watcher
  bool shown_ = false;
  bool stopping_ = false;
  std::condition_variable stop_;
  std::thread watcher_;  // only when enabled
};

// The progress of a find on database.collection: "find on ace.user" while
// the first documents are awaited, "more of ace.user" later.
Progress FindProgress(bool enabled, const std::string& database, const std::string& collection);

}  // namespace cmd
