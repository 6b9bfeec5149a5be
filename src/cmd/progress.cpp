#include "cmd/progress.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "base/signals_held.h"
#include "base/write.h"

namespace cmd {
namespace {

constexpr auto kQuietStart = std::chrono::seconds(1);
constexpr auto kUpdateEvery = std::chrono::milliseconds(200);
// The clock is read once per this many documents.
constexpr std::uint64_t kCheckEvery = 256;
// A wait this long for the next document is told on the line.
constexpr auto kWaitShownAfter = std::chrono::seconds(2);
constexpr auto kWatchEvery = std::chrono::milliseconds(250);

// "1.5 MB", "230 kB": decimal units, as the database overview uses.
std::string Size(std::uint64_t bytes) {
  char text[32];
  if (bytes >= 1000000000) {
    std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(bytes) / 1e9);
  } else if (bytes >= 1000000) {
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
  } else {
    std::snprintf(text, sizeof text, "%.0f kB", static_cast<double>(bytes) / 1e3);
  }
  return text;
}

}  // namespace

Progress::Progress(bool enabled, std::string request, std::string later)
    : enabled_(enabled && ::isatty(STDERR_FILENO) == 1),
      request_(std::move(request)),
      later_(later.empty() ? request_ : std::move(later)),
      started_(Clock::now()),
      nextUpdate_(started_ + kQuietStart) {
  if (!enabled_ || request_.empty()) return;
  // With the signals that end the program held, so that they always reach
  // the main thread.
  SignalsHeld held;
  watcher_ = std::thread([this] { WatchForWaits(); });
}

Progress::~Progress() {
  if (watcher_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    stop_.notify_one();
    watcher_.join();
  }
  // Back to the start of the line, and the line cleared.
  if (shown_) (void)WriteAll(STDERR_FILENO, "\r\x1b[K");
}

void Progress::Arrived(std::size_t bytes) {
  const std::uint64_t documents = documents_.load(std::memory_order_relaxed) + 1;
  documents_.store(documents, std::memory_order_relaxed);
  bytes_ += bytes;
  if (!enabled_ || documents % kCheckEvery != 0) return;
  Clock::time_point now = Clock::now();
  if (now >= nextUpdate_) Show(now);
}

void Progress::Show(Clock::time_point now) {
  double seconds = std::chrono::duration<double>(now - started_).count();
  char line[160];
  std::snprintf(line, sizeof line, "\r\x1b[K%llu documents, %s, %.0f documents/s, %.0f s",
                static_cast<unsigned long long>(documents_.load(std::memory_order_relaxed)),
                Size(bytes_).c_str(), static_cast<double>(documents_) / seconds, seconds);
  Write(line);
  nextUpdate_ = now + kUpdateEvery;
}

// Looks a few times a second whether documents still arrive; once none has
// for kWaitShownAfter, says what is awaited and for how long.
void Progress::WatchForWaits() {
  std::uint64_t seen = 0;
  Clock::time_point lastArrival = started_;
  long long shownSeconds = -1;
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stop_.wait_for(lock, kWatchEvery, [this] { return stopping_; })) {
    const Clock::time_point now = Clock::now();
    const std::uint64_t documents = documents_.load(std::memory_order_relaxed);
    if (documents != seen) {
      seen = documents;
      lastArrival = now;
      shownSeconds = -1;
      continue;
    }
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(now - lastArrival).count();
    if (now - lastArrival < kWaitShownAfter || seconds == shownSeconds) continue;
    shownSeconds = seconds;
    lock.unlock();
    ShowWaiting(seconds);
    lock.lock();
  }
}

void Progress::ShowWaiting(long long seconds) {
  const std::string& what = documents_.load(std::memory_order_relaxed) == 0 ? request_ : later_;
  const std::string line =
      "\r\x1b[Kwaiting for the device's database: " + what + ", " + std::to_string(seconds) + " s";
  Write(line.c_str());
}

void Progress::Write(const char* line) {
  std::lock_guard<std::mutex> lock(mutex_);
  (void)WriteAll(STDERR_FILENO, line);
  shown_ = true;
}

Progress FindProgress(bool enabled, const std::string& database, const std::string& collection) {
  const std::string names = database + "." + collection;
  return Progress(enabled, "find on " + names, "more of " + names);
}

}  // namespace cmd
