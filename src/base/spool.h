// Spool: append-only bytes kept in memory up to a budget and in an unnamed
// temporary file beyond it, read back by offset. For results too large to
// hold whole (a table of a million rows) that must still be complete before
// any of it is shown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/status.h"

class Spool {
 public:
  // Past budget bytes in memory, everything goes to a file in $TMPDIR (or
  // /tmp) that has no name, so nothing is left behind however the process
  // ends.
  explicit Spool(std::size_t budget);
  ~Spool();
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;

  // Appends bytes; returns where they start. Fails when the temporary file
  // cannot be made or written.
  Result<std::uint64_t> Append(std::string_view bytes);

  // The size bytes at offset, read into buffer (which the view points
  // into, or past when they are still in memory).
  Result<std::string_view> Read(std::uint64_t offset, std::size_t size, std::string& buffer) const;

  std::uint64_t Size() const { return size_; }

 private:
  Status Spill();
  Status FlushTail();

  std::size_t budget_;
  std::string memory_;  // every byte while under budget; then the tail not yet written
  int file_ = -1;
  std::uint64_t written_ = 0;  // bytes in the file
  std::uint64_t size_ = 0;
};
