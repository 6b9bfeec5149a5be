/*
 * Both overloads loop until the kernel has taken every byte, so a short write is continued rather
 * than reported. EINTR repeats the call; other failures end it with a Status made from errno,
 * though earlier bytes may already be written. The gathered form tracks its progress with an index
 * into the iovec list.
 */
#include "base/write.h"

#include <limits.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "base/posix_error.h"

namespace {

Status WriteError() {
  return PosixError("write", errno);
}

}  // namespace

Status WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return WriteError();
    }
    text.remove_prefix(static_cast<size_t>(written));
  }
  return Status::Ok();
}

Status WriteAll(int fd, std::span<const std::string_view> parts) {
  std::vector<iovec> pending;
  pending.reserve(parts.size());
  for (std::string_view part : parts) {
    if (!part.empty()) pending.push_back({const_cast<char*>(part.data()), part.size()});
  }
  std::size_t next = 0;
  while (next < pending.size()) {
    int count = static_cast<int>(std::min<std::size_t>(pending.size() - next, IOV_MAX));
    ssize_t written = ::writev(fd, pending.data() + next, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      return WriteError();
    }
    // Skip what went out; a part written in part keeps its rest.
    auto left = static_cast<std::size_t>(written);
    while (next < pending.size() && left >= pending[next].iov_len) left -= pending[next++].iov_len;
    // With parts of 5 and 7 bytes and 8 written, the loop passes the first, left is 3, and the
    // second entry keeps its last 4 bytes.
    if (left > 0) {
      pending[next].iov_base = static_cast<char*>(pending[next].iov_base) + left;
      pending[next].iov_len -= left;
    }
  }
  return Status::Ok();
}
