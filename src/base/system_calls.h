// The system calls whose best form is Linux's own, each behind a function
// named by what it does. Every one has a POSIX path beside it, which other
// systems (macOS, the BSDs) take, and which a build configured with
// -DLANSCRY_POSIX_ONLY=ON takes on Linux too, so that those paths run where
// the tests run. Only system_calls.cpp knows which path is taken.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "base/status.h"

namespace system_calls {

// Creates a new file from pattern, a path whose last six characters are
// "XXXXXX"; they are replaced in pattern by the name chosen. The file is open
// for reading and writing, mode 0600 and close-on-exec. -1 with errno set when
// no file can be made.
int OpenUniqueFile(std::string& pattern);

// A new file in directory that has no name, so that nothing is left behind
// however the process ends; open for reading and writing and close-on-exec.
// -1 with errno set when no file can be made there.
int OpenUnnamedFile(const std::string& directory);

// A new socket as socket(2) makes it, close-on-exec; -1 with errno set.
int OpenSocket(int family, int type, int protocol);

// The next connection on listener, as accept(2) takes it, close-on-exec; -1
// with errno set.
int AcceptConnection(int listener);

// send(2) without flags, except that a peer that has gone gives -1 with errno
// EPIPE and never raises SIGPIPE, whatever the process does with that signal.
ssize_t SendWithoutSignal(int socket, const void* data, std::size_t size);

// Asks the system to acknowledge what next arrives on the TCP socket at once
// instead of after the usual delay. Where no system call can ask that, or the
// socket is not TCP, nothing happens.
void AcknowledgeAtOnce(int socket);

// The user id of the process at the other end of the connected local
// (Unix-domain) socket, as the system recorded it when the connection was
// made; -1 with errno set when the system cannot tell.
long PeerUserId(int socket);

// Closes every descriptor of the process except those in kept (which must
// be sorted), so that a process that stays behind holds nothing its parent
// had open: a pipe that someone reads to its end, say.
void CloseDescriptorsExcept(const std::vector<int>& kept);

// Copies what from holds, from its start, to to at its position. Fails with
// "read: <cause>" or "write: <cause>".
Status CopyWholeFile(int from, int to);

// Tells the allocator to map blocks from mappedBlockBytes up on their own and
// to keep up to keptFreeBytes free at the top of a heap, and not to move
// either threshold. Allocators that cannot be told are left as they are.
void FixAllocatorThresholds(int mappedBlockBytes, int keptFreeBytes);

// The time on a monotonic clock that is cheap to read and precise to a few
// milliseconds: enough to tell a slow request from a quick one.
std::chrono::nanoseconds CoarseMonotonicNow();

}  // namespace system_calls
