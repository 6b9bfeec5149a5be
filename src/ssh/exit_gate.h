// ExitGate: keeps the tunnel's threads out of libssh once the process has
// begun to exit.
//
// The tunnel's threads are detached and the process ends without waiting for
// them, but exit() runs the crypto library's clean-up, which frees state that
// a thread still inside libssh would use. Threads hold a Pass for each short
// stretch of libssh work; at exit the gate waits for the passes in flight to
// be returned (for a bounded time) and then never issues another, so every
// tunnel thread stays parked until the process is gone.
#pragma once

#include <shared_mutex>

namespace ssh {

// Sets the gate up; call once before any tunnel thread starts.
void InstallExitGate();

class Pass {
 public:
  Pass();  // blocks for good once the process is exiting
  ~Pass();
  Pass(const Pass&) = delete;
  Pass& operator=(const Pass&) = delete;
};

}  // namespace ssh
