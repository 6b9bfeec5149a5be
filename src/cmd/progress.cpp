#include "cmd/progress.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "base/write.h"

namespace cmd {
namespace {

constexpr auto kQuietStart = std::chrono::seconds(1);
constexpr auto kUpdateEvery = std::chrono::milliseconds(200);
// The clock is read once per this many documents.
constexpr std::uint64_t kCheckEvery = 256;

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

Progress::Progress(bool enabled)
    : enabled_(enabled && ::isatty(STDERR_FILENO) == 1),
      started_(Clock::now()),
      nextUpdate_(started_ + kQuietStart) {}

Progress::~Progress() {
  // Back to the start of the line, and the line cleared.
  if (shown_) (void)WriteAll(STDERR_FILENO, "\r\x1b[K");
}

void Progress::Arrived(std::size_t bytes) {
  ++documents_;
  bytes_ += bytes;
  if (!enabled_ || documents_ % kCheckEvery != 0) return;
  Clock::time_point now = Clock::now();
  if (now >= nextUpdate_) Show(now);
}

void Progress::Show(Clock::time_point now) {
  double seconds = std::chrono::duration<double>(now - started_).count();
  char line[160];
  std::snprintf(line, sizeof line, "\r\x1b[K%llu documents, %s, %.0f documents/s, %.0f s",
                static_cast<unsigned long long>(documents_), Size(bytes_).c_str(),
                static_cast<double>(documents_) / seconds, seconds);
  (void)WriteAll(STDERR_FILENO, line);
  shown_ = true;
  nextUpdate_ = now + kUpdateEvery;
}

}  // namespace cmd
