#include "ssh/exit_gate.h"

#include <openssl/crypto.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>

namespace ssh {
namespace {

struct Gate {
  std::shared_timed_mutex inUse;
  std::atomic<bool> closing{false};
};

Gate& TheGate() {
  // Never destroyed: threads may still touch it while the process ends.
  static Gate* gate = new Gate;
  return *gate;
}

[[noreturn]] void ParkForever() {
  for (;;) ::pause();
}

void CloseGate() {
  Gate& gate = TheGate();
  gate.closing = true;
  // A stretch of libssh work is short; a server that stalls it must not hold
  // up the end of the process for long.
  (void)gate.inUse.try_lock_for(std::chrono::seconds(2));
}

}  // namespace

void InstallExitGate() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Initialise the crypto library now, so its own exit handler (if it has
    // one) is registered before ours and therefore runs after it.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    std::atexit(CloseGate);
  });
}

Pass::Pass() {
  Gate& gate = TheGate();
  gate.inUse.lock_shared();
  if (gate.closing) {
    gate.inUse.unlock_shared();
    ParkForever();
  }
}

Pass::~Pass() {
  TheGate().inUse.unlock_shared();
}

}  // namespace ssh
