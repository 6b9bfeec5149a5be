// BatchSizer: how many documents to ask the server for in each later batch
// of a result, so that one reply holds about kBatchBytes, or more where
// fetching a batch is slow.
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
// the round trip between batches costs little. Over a link with a long round
// trip, or a slow one, the reading thread would wait a round trip for every
// small batch (about 15 MB/s at 30 ms): there each slow fetch doubles the
// batch, up to kMostBatchBytes; the processor time that small replies save
// no longer sets the pace.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace db {

inline constexpr std::size_t kBatchBytes = 448 << 10;

// The most a batch grows to after slow fetches.
inline constexpr std::size_t kMostBatchBytes = 4 << 20;

// A fetch that takes this long is slow: a batch of kBatchBytes takes a few
// milliseconds on a local network.
inline constexpr std::chrono::milliseconds kSlowFetch{20};

class BatchSizer {
 public:
  explicit BatchSizer(std::chrono::nanoseconds slowFetch = kSlowFetch) : slowFetch_(slowFetch) {}

  // Counts one more document of the result, of this many bytes.
  void Seen(std::size_t bytes) {
    ++documents_;
    bytes_ += bytes;
  }

  // Tells how long getting the next document took (before Seen counts it):
  // a slow fetch of a batch doubles the bytes asked for in each later one,
  // up to kMostBatchBytes. The wait for the first document, which includes
  // connecting and starting the query, does not count.
  void Waited(std::chrono::nanoseconds took) {
    if (documents_ == 0 || took < slowFetch_ || batchBytes_ >= kMostBatchBytes) return;
    batchBytes_ = batchBytes_ * 2 < kMostBatchBytes ? batchBytes_ * 2 : kMostBatchBytes;
  }

  // The bytes a batch is to hold: kBatchBytes, more after slow fetches.
  std::size_t BatchBytes() const { return batchBytes_; }

  // The documents that fill BatchBytes() at the average size seen so far
  // (at least one); 0 until a document has been seen, when the server's own
  // size should stay.
  std::uint32_t Documents() const {
    if (documents_ == 0 || bytes_ == 0) return 0;
    const std::uint64_t fit = batchBytes_ * documents_ / bytes_;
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
  std::chrono::nanoseconds slowFetch_;
  std::uint64_t documents_ = 0;
  std::uint64_t bytes_ = 0;
  std::size_t batchBytes_ = kBatchBytes;
};

}  // namespace db
