// Waiting on a descriptor with a deadline, and the two things every
// non-blocking socket needs first: its flag, and (for a local socket) an
// address of its path.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>

#include <chrono>
#include <string>

// Sets O_NONBLOCK on fd; false, with errno set, when it cannot.
bool SetNonBlocking(int fd);

enum class Readiness {
  kReady,     // ready for what was asked (or in a state the next call reports)
  kTimedOut,  // the deadline passed first
  kFailed,    // poll itself failed; errno says why
};

// Waits until fd is ready for events (POLLIN, POLLOUT) or the deadline
// passes; a signal's interruption waits on.
Readiness WaitReady(int fd, short events, std::chrono::steady_clock::time_point deadline);

// The address of the local (Unix-domain) socket at path; false when the
// path does not fit one.
bool LocalSocketAddress(const std::string& path, sockaddr_un& address);
