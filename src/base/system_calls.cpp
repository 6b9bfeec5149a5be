// Each call twice: the POSIX path, then Linux's own. The program takes one
// table, chosen at the end of this file: Linux's on Linux, unless the build
// defines LANSCRY_POSIX_ONLY (the CMake option of that name, which only this
// file sees), and the POSIX one everywhere else.
#include "base/system_calls.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/signals_held.h"
#include "base/system_call_paths.h"
#include "base/write.h"

#if defined(__linux__)
#include <sys/sendfile.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace system_calls {
namespace {

// What a copy that the kernel cannot make moves at a time.
constexpr std::size_t kCopyBlock = 1 << 20;

// fd, now close-on-exec; or -1 with errno set, fd closed, when that fails.
int CloseOnExec(int fd) {
  if (fd < 0) return fd;
  const int flags = ::fcntl(fd, F_GETFD);
  if (flags >= 0 && ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC) == 0) return fd;
  const int error = errno;
  ::close(fd);
  errno = error;
  return -1;
}

// A file made in directory by openUnique and unlinked at once.
int MadeAndUnlinked(const std::string& directory, int (*openUnique)(std::string&)) {
  std::string name = directory + "/lanscry-XXXXXX";
  // The signals that end the program are held in between, so it never ends
  // leaving the name behind.
  SignalsHeld held;
  const int fd = openUnique(name);
  if (fd >= 0) ::unlink(name.c_str());
  return fd;
}

Status Failed(const char* what) {
  return Status::Error(std::string(what) + ": " + std::strerror(errno));
}

// Copies from from's position to its end through a buffer.
Status CopyRest(int from, int to) {
  std::vector<char> buffer(kCopyBlock);
  for (;;) {
    const ssize_t n = ::read(from, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Failed("read");
    if (n == 0) return Status::Ok();
    if (Status s = WriteAll(to, std::string_view(buffer.data(), static_cast<std::size_t>(n)));
        !s.ok()) {
      return s;
    }
  }
}

std::chrono::nanoseconds Now(clockid_t clock) {
  timespec now{};
  ::clock_gettime(clock, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

namespace posix_path {

int OpenUniqueFile(std::string& pattern) {
  return CloseOnExec(::mkstemp(pattern.data()));
}

int OpenUnnamedFile(const std::string& directory) {
  return MadeAndUnlinked(directory, OpenUniqueFile);
}

int OpenSocket(int family, int type, int protocol) {
  return CloseOnExec(::socket(family, type, protocol));
}

int AcceptConnection(int listener) {
  return CloseOnExec(::accept(listener, nullptr, nullptr));
}

#if defined(SO_NOSIGPIPE)
ssize_t SendWithoutSignal(int socket, const void* data, std::size_t size) {
  // macOS and the BSDs have no MSG_NOSIGNAL; the socket itself is told not
  // to raise the signal. Telling it again costs one quick call, and spares
  // every caller the question of where the socket came from.
  const int on = 1;
  (void)::setsockopt(socket, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
  return ::send(socket, data, size, 0);
}
#else
bool PipeSignalPending() {
  sigset_t pending;
  sigemptyset(&pending);
  return ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
}

ssize_t SendWithoutSignal(int socket, const void* data, std::size_t size) {
  // Neither the flag nor the socket option: SIGPIPE is held on this thread
  // for the send, and one that the send raised is taken back before the
  // mask is restored, so it is never delivered. One already pending before
  // belongs to someone else and stays.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  sigset_t previous;
  ::pthread_sigmask(SIG_BLOCK, &pipe, &previous);
  const bool pendingBefore = PipeSignalPending();
  const ssize_t n = ::send(socket, data, size, 0);
  const int error = errno;
  if (n < 0 && error == EPIPE && !pendingBefore && PipeSignalPending()) {
    int taken = 0;
    (void)::sigwait(&pipe, &taken);
  }
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  errno = error;
  return n;
}
#endif

// POSIX has no way to ask, and macOS no option for it.
void AcknowledgeAtOnce(int) {}

long PeerUserId(int socket) {
#if defined(__APPLE__) || defined(__FreeBSD__) || defined(__OpenBSD__) || defined(__NetBSD__)
  uid_t user = 0;
  gid_t group = 0;
  if (::getpeereid(socket, &user, &group) != 0) return -1;
  return static_cast<long>(user);
#elif defined(SO_PEERCRED)
  // POSIX names no way to ask; systems without getpeereid (Linux) answer
  // through the socket option.
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return -1;
  return static_cast<long>(credentials.uid);
#else
  (void)socket;
  errno = ENOSYS;
  return -1;
#endif
}

// Every descriptor number the process may have open, one call each.
void CloseDescriptorsExcept(const std::vector<int>& kept) {
  rlimit limit{};
  long highest = 1024;
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    highest = static_cast<long>(limit.rlim_cur);
  }
  auto next = kept.begin();
  for (long fd = 0; fd < highest; ++fd) {
    if (next != kept.end() && *next == fd) {
      ++next;
      continue;
    }
    ::close(static_cast<int>(fd));
  }
}

Status CopyWholeFile(int from, int to) {
  if (::lseek(from, 0, SEEK_SET) != 0) return Failed("read");
  return CopyRest(from, to);
}

// Only glibc's allocator takes these settings.
void FixAllocatorThresholds(int, int) {}

std::chrono::nanoseconds CoarseMonotonicNow() {
  return Now(CLOCK_MONOTONIC);
}

}  // namespace posix_path

#if defined(__linux__)
namespace linux_path {

int OpenUniqueFile(std::string& pattern) {
  return ::mkostemp(pattern.data(), O_CLOEXEC);
}

int OpenUnnamedFile(const std::string& directory) {
  const int fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  // File systems without O_TMPFILE refuse it (EOPNOTSUPP, or EISDIR on old
  // kernels): a file is made there and unlinked instead.
  return MadeAndUnlinked(directory, OpenUniqueFile);
}

int OpenSocket(int family, int type, int protocol) {
  return ::socket(family, type | SOCK_CLOEXEC, protocol);
}

int AcceptConnection(int listener) {
  return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

ssize_t SendWithoutSignal(int socket, const void* data, std::size_t size) {
  return ::send(socket, data, size, MSG_NOSIGNAL);
}

void AcknowledgeAtOnce(int socket) {
  const int on = 1;
  (void)::setsockopt(socket, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
}

long PeerUserId(int socket) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return -1;
  return static_cast<long>(credentials.uid);
}

// The ranges between the kept descriptors in one call each; kernels before
// 5.9 have no close_range, and then every number is closed on its own.
void CloseDescriptorsExcept(const std::vector<int>& kept) {
  unsigned first = 0;
  for (int fd : kept) {
    if (static_cast<unsigned>(fd) > first &&
        ::close_range(first, static_cast<unsigned>(fd) - 1, 0) != 0) {
      posix_path::CloseDescriptorsExcept(kept);
      return;
    }
    first = static_cast<unsigned>(fd) + 1;
  }
  if (::close_range(first, ~0U, 0) != 0) posix_path::CloseDescriptorsExcept(kept);
}

Status CopyWholeFile(int from, int to) {
  if (::lseek(from, 0, SEEK_SET) != 0) return Failed("read");
  for (;;) {
    const ssize_t n = ::sendfile(to, from, nullptr, 1 << 30);
    if (n > 0) continue;
    if (n == 0) return Status::Ok();
    if (errno == EINTR) continue;
    if (errno != EINVAL && errno != ENOSYS) return Failed("write");
    // This pair of files cannot use sendfile (an output opened for
    // appending, say): the rest through a buffer.
    return CopyRest(from, to);
  }
}

void FixAllocatorThresholds(int mappedBlockBytes, int keptFreeBytes) {
#if defined(__GLIBC__)
  // Setting a threshold also stops glibc from moving it.
  (void)::mallopt(M_MMAP_THRESHOLD, mappedBlockBytes);
  (void)::mallopt(M_TRIM_THRESHOLD, keptFreeBytes);
#else
  (void)mappedBlockBytes;
  (void)keptFreeBytes;
#endif
}

std::chrono::nanoseconds CoarseMonotonicNow() {
  // Read from the vDSO page without entering the kernel; it moves once a
  // clock tick (a few milliseconds).
  return Now(CLOCK_MONOTONIC_COARSE);
}

}  // namespace linux_path
#endif

}  // namespace

constexpr Paths kPosixPaths = {
    "POSIX",
    posix_path::OpenUniqueFile,
    posix_path::OpenUnnamedFile,
    posix_path::OpenSocket,
    posix_path::AcceptConnection,
    posix_path::SendWithoutSignal,
    posix_path::AcknowledgeAtOnce,
    posix_path::PeerUserId,
    posix_path::CloseDescriptorsExcept,
    posix_path::CopyWholeFile,
    posix_path::FixAllocatorThresholds,
    posix_path::CoarseMonotonicNow,
};

#if defined(__linux__)
constexpr Paths kLinuxPaths = {
    "Linux",
    linux_path::OpenUniqueFile,
    linux_path::OpenUnnamedFile,
    linux_path::OpenSocket,
    linux_path::AcceptConnection,
    linux_path::SendWithoutSignal,
    linux_path::AcknowledgeAtOnce,
    linux_path::PeerUserId,
    linux_path::CloseDescriptorsExcept,
    linux_path::CopyWholeFile,
    linux_path::FixAllocatorThresholds,
    linux_path::CoarseMonotonicNow,
};
#endif

namespace {

#if defined(__linux__) && !defined(LANSCRY_POSIX_ONLY)
constexpr const Paths& kChosen = kLinuxPaths;
#else
constexpr const Paths& kChosen = kPosixPaths;
#endif

}  // namespace

// Which table this object takes, in words that stay in the binary: a test
// reads them to be sure that a program linked with the POSIX object of this
// file did not take the other one from the library.
extern const char kChosenPathsMarker[];
const char kChosenPathsMarker[] =
#if defined(__linux__) && !defined(LANSCRY_POSIX_ONLY)
    "lanscry system calls: Linux paths";
#else
    "lanscry system calls: POSIX paths";
#endif

const Paths& ChosenPaths() {
  return kChosen;
}

int OpenUniqueFile(std::string& pattern) {
  return kChosen.openUniqueFile(pattern);
}

int OpenUnnamedFile(const std::string& directory) {
  return kChosen.openUnnamedFile(directory);
}

int OpenSocket(int family, int type, int protocol) {
  return kChosen.openSocket(family, type, protocol);
}

int AcceptConnection(int listener) {
  return kChosen.acceptConnection(listener);
}

ssize_t SendWithoutSignal(int socket, const void* data, std::size_t size) {
  return kChosen.sendWithoutSignal(socket, data, size);
}

void AcknowledgeAtOnce(int socket) {
  kChosen.acknowledgeAtOnce(socket);
}

long PeerUserId(int socket) {
  return kChosen.peerUserId(socket);
}

void CloseDescriptorsExcept(const std::vector<int>& kept) {
  kChosen.closeDescriptorsExcept(kept);
}

Status CopyWholeFile(int from, int to) {
  return kChosen.copyWholeFile(from, to);
}

void FixAllocatorThresholds(int mappedBlockBytes, int keptFreeBytes) {
  kChosen.fixAllocatorThresholds(mappedBlockBytes, keptFreeBytes);
}

std::chrono::nanoseconds CoarseMonotonicNow() {
  return kChosen.coarseMonotonicNow();
}

}  // namespace system_calls
