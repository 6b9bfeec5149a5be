// BatchSizer: how many documents to ask the server for in each later batch
// of a result, so that one reply holds about kBatchBytes.
//
// Unless asked for fewer documents, a server fills every batch after the
// first up to 16 MiB, and libmongoc holds a reply twice while it is read (the
// bytes received and a copy it reads the documents from): 32 MiB for a
// client that otherwise needs a few. Replies under half a megabyte keep both
// below the allocator's threshold for mapping blocks on their own (main.cpp),
// so each reply is read into the memory the last one left: a larger reply
// gets newly mapped pages, which the system zeroes, for every batch (a third
// of the processor time of a long dump went there). The reading thread asks
// for the next batch while the last one is converted, so on a local network
// the round trip between batches costs little; over a link with a long
// round trip it bounds the rate at one batch per round trip (about 15 MB/s
// at 30 ms).
#pragma once

#include <cstddef>
#include <cstdint>

namespace db {

inline constexpr std::size_t kBatchBytes = 448 << 10;

class BatchSizer {
 public:
  // Counts one more document of the result, of this many bytes.
  void Seen(std::size_t bytes) {
    ++documents_;
    bytes_ += bytes;
  }

  // The documents that fill kBatchBytes at the average size seen so far
  // (at least one); 0 until a document has been seen, when the server's own
  // size should stay.
  std::uint32_t Documents() const {
    if (documents_ == 0 || bytes_ == 0) return 0;
    const std::uint64_t fit = kBatchBytes * documents_ / bytes_;
    if (fit < 1) return 1;
    return fit > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(fit);
  }

  // Whether the size asked for (0: none yet) is far enough from Documents()
  // to ask again: an eighth either way, so that the cursor's options are
  // rewritten a few times per result rather than for every document.
  bool Drifted(std::uint32_t asked) const {
    const std::uint64_t now = Documents();
    if (now == 0) return false;
    return asked == 0 || now * 8 < std::uint64_t{asked} * 7 || now * 8 > std::uint64_t{asked} * 9;
  }

 private:
  std::uint64_t documents_ = 0;
  std::uint64_t bytes_ = 0;
};

}  // namespace db
