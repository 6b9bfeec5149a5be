// SignalsHeld: SIGINT, SIGTERM and SIGHUP held back from the calling thread
// while it lives, delivered once it ends.
//
// These signals remove the program's temporary files (temp_files.h) and end
// it. Two windows need them held:
//   - while a temporary file is made and registered, so that none is left
//     between the two;
//   - while a thread is started: the new thread keeps the mask it starts
//     with, so these signals never reach it and always go to the main
//     thread, the one that holds them in the first window. (Held on the main
//     thread alone, a signal would go to any other thread instead, which
//     would find the new file not yet registered.)
#pragma once

#include <signal.h>

class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, signal);
    ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
  }
  ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};
