#include "base/temp_files.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "base/system_calls.h"

namespace {

constexpr int kSlots = 8;
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// What a signal handler may read: fixed buffers, published by an atomic flag
// set after the path is in place and cleared before it is reused.
struct Slot {
  std::atomic<bool> used{false};
  char path[PATH_MAX];
};
Slot gSlots[kSlots];
std::mutex gClaim;  // between threads claiming slots; never taken by the handler

void RemoveAndReraise(int signal) {
  for (Slot& slot : gSlots) {
    if (slot.used.load(std::memory_order_acquire)) ::unlink(slot.path);
  }
  (void)::signal(signal, SIG_DFL);
  (void)::raise(signal);
}

void InstallHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_handler = RemoveAndReraise;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals) sigaddset(&action.sa_mask, signal);
    for (int signal : kSignals) {
      struct sigaction previous {};
      ::sigaction(signal, nullptr, &previous);
      // A signal the caller chose to ignore stays ignored.
      if (previous.sa_handler != SIG_IGN) ::sigaction(signal, &action, nullptr);
    }
  });
}

}  // namespace

TempFileRegistration::TempFileRegistration(const std::string& path) : slot_(-1) {
  if (path.size() >= PATH_MAX) return;
  InstallHandlers();
  std::lock_guard<std::mutex> lock(gClaim);
  for (int i = 0; i < kSlots; ++i) {
    if (gSlots[i].used.load(std::memory_order_relaxed)) continue;
    std::memcpy(gSlots[i].path, path.c_str(), path.size() + 1);
    gSlots[i].used.store(true, std::memory_order_release);
    slot_ = i;
    return;
  }
}

TempFileRegistration::~TempFileRegistration() {
  if (slot_ < 0) return;
  std::lock_guard<std::mutex> lock(gClaim);
  gSlots[slot_].used.store(false, std::memory_order_release);
}

int UnnamedTemporaryFile() {
  const char* tmpdir = std::getenv("TMPDIR");
  return system_calls::OpenUnnamedFile(tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp");
}
