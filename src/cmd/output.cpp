#include "cmd/output.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "base/budget_buffer.h"
#include "base/signals_held.h"
#include "base/system_calls.h"
#include "base/temp_files.h"
#include "base/test_setting.h"
#include "base/write.h"

namespace cmd {
namespace {

// Once the text is in a temporary file, appends are gathered into writes of
// about this size.
constexpr std::size_t kWriteBlock = 1 << 20;
// Symlinks followed before giving up, as the system does.
constexpr int kMaxLinks = 40;

std::string Cause(int error = errno) {
  return std::strerror(error);
}

std::string DirName(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What the path names, symlinks followed.
struct Destination {
  enum Kind { kStream, kRegular, kNew };
  Kind kind = kStream;
  std::string file;       // the file to replace or create (kRegular, kNew)
  struct stat status {};  // of the file replaced (kRegular)
};

Result<Destination> Resolve(const std::string& path) {
  if (path.empty()) return Destination{};
  std::string current = path;
  for (int links = 0; links <= kMaxLinks; ++links) {
    struct stat status {};
    if (::lstat(current.c_str(), &status) != 0) {
      if (errno == ENOENT) return Destination{Destination::kNew, current, {}};
      return Status::Error("open " + path + ": " + Cause());
    }
    if (S_ISLNK(status.st_mode)) {
      std::vector<char> target(PATH_MAX);
      ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
      if (n < 0) return Status::Error("open " + path + ": " + Cause());
      std::string next(target.data(), static_cast<std::size_t>(n));
      current = next.front() == '/' ? next : DirName(current).append("/").append(next);
      continue;
    }
    if (S_ISREG(status.st_mode)) return Destination{Destination::kRegular, current, status};
    if (S_ISDIR(status.st_mode)) return Status::Error("open " + path + ": " + Cause(EISDIR));
    return Destination{};  // a FIFO, a terminal, a device: written as it is
  }
  return Status::Error("open " + path + ": " + Cause(ELOOP));
}

}  // namespace

std::size_t MemoryBudget() {
  return static_cast<std::size_t>(TestSetting("LANSCRY_TEST_MEMORY_BUDGET", kMemoryBudget));
}

FileCalls SystemFileCalls() {
  return FileCalls{::fsync, ::close};
}

class Output::Impl {
 public:
  Impl(std::string path, std::size_t budget, FileCalls calls, int standardOutput)
      : path_(std::move(path)), budget_(budget), calls_(calls), standardOutput_(standardOutput) {}

  ~Impl() {
    if (file_ >= 0) ::close(file_);
    if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
  }

  Status Append(std::string_view text) {
    if (file_ < 0) {
      if (pending_.size() + text.size() <= budget_) {
        ReserveBudget(pending_, budget_, text.size());
        pending_.append(text);
        return Status::Ok();
      }
      if (Status s = OpenTemporary(); !s.ok()) return s;
    }
    // A piece of a block or more goes to the file as it is: gathered first,
    // it would be copied, and each copy past the block size would take new
    // memory.
    if (pending_.empty() && text.size() >= kWriteBlock) return WriteAll(file_, text);
    pending_.append(text);
    return pending_.size() >= kWriteBlock ? Flush() : Status::Ok();
  }

  Status Commit() {
    if (Status s = Resolved(); !s.ok()) return s;
    if (destination_->kind == Destination::kStream) return CommitToStream();
    if (file_ < 0) {
      if (Status s = OpenTemporary(); !s.ok()) return s;
    }
    if (Status s = Flush(); !s.ok()) return s;
    return Replace();
  }

 private:
  Status Resolved() {
    if (destination_) return Status::Ok();
    Result<Destination> found = Resolve(path_);
    if (!found.ok()) return found.status();
    destination_ = found.value();
    return Status::Ok();
  }

  // Where the text goes once it no longer fits in memory: next to the file
  // it will replace, or, for a stream, an unnamed file in $TMPDIR.
  Status OpenTemporary() {
    if (Status s = Resolved(); !s.ok()) return s;
    if (destination_->kind == Destination::kStream) {
      file_ = UnnamedTemporaryFile();
      if (file_ < 0) return Status::Error("write: cannot make a temporary file: " + Cause());
    } else {
      std::string name =
          DirName(destination_->file) + "/." + BaseName(destination_->file) + ".lanscry-XXXXXX";
      SignalsHeld held;
      file_ = system_calls::OpenUniqueFile(name);
      if (file_ < 0) return Status::Error("open " + path_ + ": " + Cause());
      tempPath_ = name;
      registration_ = std::make_unique<TempFileRegistration>(tempPath_);
    }
    return Flush();
  }

  Status Flush() {
    if (pending_.empty()) return Status::Ok();
    Status written = WriteAll(file_, pending_);
    pending_.clear();
    if (pending_.capacity() > 2 * kWriteBlock) std::string().swap(pending_);
    return written;
  }

  Status CommitToStream() {
    int fd = standardOutput_;
    if (!path_.empty()) {
      fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      if (fd < 0) return Status::Error("open " + path_ + ": " + Cause());
    }
    Status written = file_ < 0 ? WriteAll(fd, pending_) : Flush();
    if (written.ok() && file_ >= 0) written = system_calls::CopyWholeFile(file_, fd);
    if (path_.empty()) return written;
    if (calls_.close(fd) != 0 && written.ok()) {
      return Status::Error("close " + path_ + ": " + Cause());
    }
    return written;
  }

  // Gives the temporary file the destination's mode, makes it durable and
  // renames it over the destination.
  Status Replace() {
    const Destination& destination = *destination_;
    if (destination.kind == Destination::kRegular) {
      ::fchmod(file_, destination.status.st_mode & 07777);
      // Root replacing someone's file leaves it theirs.
      if (::geteuid() == 0)
        (void)::fchown(file_, destination.status.st_uid, destination.status.st_gid);
    } else {
      mode_t mask = ::umask(0);
      ::umask(mask);
      ::fchmod(file_, 0666 & ~mask);
    }
    if (calls_.fsync(file_) != 0) return Status::Error("sync " + path_ + ": " + Cause());
    int fd = std::exchange(file_, -1);
    if (calls_.close(fd) != 0) return Status::Error("close " + path_ + ": " + Cause());
    if (::rename(tempPath_.c_str(), destination.file.c_str()) != 0) {
      return Status::Error("replace " + path_ + ": " + Cause());
    }
    tempPath_.clear();
    registration_.reset();
    // The rename itself reaches the disk with its directory; if that fails
    // the result is in place all the same.
    int directory = ::open(DirName(destination.file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
      (void)::fsync(directory);
      ::close(directory);
    }
    return Status::Ok();
  }

  std::string path_;
  std::size_t budget_;
  FileCalls calls_;
  int standardOutput_;
  std::optional<Destination> destination_;
  std::string pending_;   // the text while it fits, then what waits for a write
  int file_ = -1;         // the temporary file, once there is one
  std::string tempPath_;  // its name, when it has one
  std::unique_ptr<TempFileRegistration> registration_;
};

Output::Output(std::string path, std::size_t budget, FileCalls calls, int standardOutput)
    : impl_(std::make_unique<Impl>(std::move(path), budget, calls, standardOutput)) {}

Output::~Output() = default;

Status Output::Append(std::string_view text) {
  return impl_->Append(text);
}

Status Output::Append(std::span<const std::string_view> parts) {
  for (std::string_view part : parts) {
    if (Status s = impl_->Append(part); !s.ok()) return s;
  }
  return Status::Ok();
}

Status Output::Commit() {
  return impl_->Commit();
}

bool GoesToTerminal(const std::string& path, int standardOutput) {
  return path.empty() && ::isatty(standardOutput) == 1;
}

Status WriteResult(const std::string& path, std::span<const std::string_view> parts,
                   int standardOutput) {
  Output output(path, MemoryBudget(), SystemFileCalls(), standardOutput);
  if (Status s = output.Append(parts); !s.ok()) return s;
  return output.Commit();
}

}  // namespace cmd
