// Both ways of making the calls of system_calls.h, Linux's own and the POSIX
// one, each a table. The program goes through system_calls.h, which takes one
// of them; the unit tests run both tables, so that the POSIX paths are tested
// on Linux whichever the program takes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "base/status.h"

namespace system_calls {

// One function for each function of system_calls.h, with its contract.
struct Paths {
  const char* name;
  int (*openUniqueFile)(std::string& pattern);
  int (*openUnnamedFile)(const std::string& directory);
  int (*openSocket)(int family, int type, int protocol);
  int (*acceptConnection)(int listener);
  ssize_t (*sendWithoutSignal)(int socket, const void* data, std::size_t size);
  void (*acknowledgeAtOnce)(int socket);
  long (*peerUserId)(int socket);
  void (*closeDescriptorsExcept)(const std::vector<int>& kept);
  Status (*copyWholeFile)(int from, int to);
  void (*fixAllocatorThresholds)(int mappedBlockBytes, int keptFreeBytes);
  std::chrono::nanoseconds (*coarseMonotonicNow)();
};

// Only what POSIX (2008) gives, as on macOS and the BSDs.
extern const Paths kPosixPaths;

#if defined(__linux__)
// Linux's own calls, each falling back to the POSIX path where the kernel or
// the file system refuses it.
extern const Paths kLinuxPaths;
#endif

// The table this build's system_calls.h functions take.
const Paths& ChosenPaths();

}  // namespace system_calls
