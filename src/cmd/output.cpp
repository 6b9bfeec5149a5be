#include "cmd/output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "base/write.h"

namespace cmd {

Result<Output> Output::Open(const std::string& path) {
  if (path.empty()) return Output(STDOUT_FILENO, std::string());
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return Status::Error("open " + path + ": " + std::strerror(errno));
  return Output(fd, path);
}

Output::Output(Output&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) {
  other.fd_ = -1;
}

Output::~Output() {
  if (!path_.empty() && fd_ >= 0) ::close(fd_);
}

Status Output::Write(std::span<const std::string_view> parts) {
  return WriteAll(fd_, parts);
}

Status Output::Close() {
  if (path_.empty() || fd_ < 0) return Status::Ok();
  int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) return Status::Error("close " + path_ + ": " + std::strerror(errno));
  return Status::Ok();
}

bool GoesToTerminal(const std::string& path) {
  return path.empty() && ::isatty(STDOUT_FILENO) == 1;
}

Status WriteResult(const std::string& path, std::span<const std::string_view> parts) {
  Result<Output> output = Output::Open(path);
  if (!output.ok()) return output.status();
  Status written = output.value().Write(parts);
  Status closed = output.value().Close();
  return written.ok() ? closed : written;
}

}  // namespace cmd
