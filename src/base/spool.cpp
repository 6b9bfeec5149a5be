/*
 * Bytes gather in memory_ until an append would pass the budget; that append first moves them to a
 * temporary file, and from then on memory_ is only the tail awaiting a write. An offset below
 * written_ lies in the file, any other at offset - written_ in memory_, so a flush must advance
 * written_ and clear the tail together.
 */
#include "base/spool.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/budget_buffer.h"
#include "base/temp_files.h"
#include "base/write.h"

namespace {

// Appends past the budget are gathered into writes of about this size.
constexpr std::size_t kWriteBlock = 1 << 20;

}  // namespace

Spool::Spool(std::size_t budget) : budget_(budget) {}

Spool::~Spool() {
  if (file_ >= 0) ::close(file_);
}

Result<std::uint64_t> Spool::Append(std::string_view bytes) {
  std::uint64_t at = size_;
  // With a budget of 100 and 90 bytes held, 10 more stay in memory, while 11 send the 90 to the
  // file and start the tail.
  if (file_ < 0 && memory_.size() + bytes.size() > budget_) {
    if (Status s = Spill(); !s.ok()) return s;
  }
  if (file_ < 0) ReserveBudget(memory_, budget_, bytes.size());
  memory_.append(bytes);
  size_ += bytes.size();
  if (file_ >= 0 && memory_.size() >= kWriteBlock) {
    if (Status s = FlushTail(); !s.ok()) return s;
  }
  return at;
}

Status Spool::Spill() {
  file_ = UnnamedTemporaryFile();
  if (file_ < 0) {
    return Status::Error("write: cannot make a temporary file: " +
                         std::string(std::strerror(errno)));
  }
  // Clearing keeps the string's capacity; the swap below gives it back.
  Status s = FlushTail();
  // What stays in memory from now on is only the tail waiting for a write.
  std::string().swap(memory_);
  return s;
}

Status Spool::FlushTail() {
  if (Status s = WriteAll(file_, memory_); !s.ok()) return s;
  written_ += memory_.size();
  memory_.clear();
  return Status::Ok();
}

Result<std::string_view> Spool::Read(std::uint64_t offset, std::size_t size,
                                     std::string& buffer) const {
  // This view points into memory_ itself, so a later Append can invalidate it.
  if (file_ < 0) return std::string_view(memory_).substr(offset, size);
  if (offset >= written_) return std::string_view(memory_).substr(offset - written_, size);
  buffer.resize(size);
  std::size_t done = 0;
  // A record may straddle the file and the tail still in memory.
  std::size_t fromFile = static_cast<std::size_t>(std::min<std::uint64_t>(size, written_ - offset));
  while (done < fromFile) {
    ssize_t n =
        ::pread(file_, buffer.data() + done, fromFile - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      return Status::Error("read: " + std::string(n < 0 ? std::strerror(errno) : "short file"));
    }
    done += static_cast<std::size_t>(n);
  }
  // With written_ 100, offset 90 and size 30, the file gives 10 bytes and the tail's start the
  // other 20.
  if (fromFile < size) std::memcpy(buffer.data() + fromFile, memory_.data(), size - fromFile);
  return std::string_view(buffer);
}
