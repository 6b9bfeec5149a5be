#include "base/write.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

Status WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return Status::Error("write: " + std::string(std::strerror(errno)));
    }
    text.remove_prefix(static_cast<size_t>(written));
  }
  return Status::Ok();
}
