#include "db/read_ahead.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "base/signals_held.h"
#include "base/system_calls.h"
#include "base/test_setting.h"
#include "db/batch_size.h"
#include "db/handover.h"

namespace db {
namespace {

// Copies of stored documents back to back, each beginning with its length
// as in BSON, handed over together: one lock for a few hundred documents.
using Run = std::string;

// A run is handed over once it holds this many bytes, or at once when the
// caller has nothing left to work on.
constexpr std::size_t kRunBytes = 256 << 10;

using RunHandover = Handover<Run>;

// Hands a run over, counting the memory it holds (up to twice what it
// holds, as it grew) against the limit.
bool HandOver(RunHandover& handover, Run run) {
  const std::size_t held = run.capacity();
  return handover.Put(std::move(run), held);
}

// kSlowFetch, or LANSCRY_TEST_SLOW_FETCH_MS (milliseconds): tests that count
// batches set it high, so that a busy machine does not grow them.
std::chrono::nanoseconds SlowFetch() {
  return std::chrono::milliseconds(TestSetting("LANSCRY_TEST_SLOW_FETCH_MS", kSlowFetch.count()));
}

// A cursor that asks for later batches of the size BatchSizer gives as it
// is read.
class SizedCursor {
 public:
  explicit SizedCursor(Cursor& cursor) : cursor_(cursor), sizer_(SlowFetch()) {}

  // The next document, as Cursor::Next gives it.
  bool Next(std::string_view* document) {
    const std::chrono::nanoseconds started = system_calls::CoarseMonotonicNow();
    const bool next = cursor_.Next(document);
    if (!next) return false;
    sizer_.Waited(system_calls::CoarseMonotonicNow() - started);
    sizer_.Seen(document->size());
    if (sizer_.Drifted(asked_)) {
      asked_ = sizer_.Documents();
      cursor_.SetBatchSize(asked_);
    }
    return true;
  }

  Status Error() const { return cursor_.Error(); }

 private:
  Cursor& cursor_;
  BatchSizer sizer_;
  std::uint32_t asked_ = 0;  // the batch size set, 0 before any
};

// The reading thread: the cursor to its end, or until the caller stops.
// It owns the cursor meanwhile, so it is also the one that sets the size of
// the batches still to come.
void ReadCursor(Cursor& raw, RunHandover& handover) {
  SizedCursor cursor(raw);
  Run run;
  std::string_view document;
  while (cursor.Next(&document)) {
    run.append(document);
    if (run.size() < kRunBytes && !handover.ConsumerWaits()) continue;
    if (!HandOver(handover, std::move(run))) return;
    run = Run();
  }
  if (!run.empty() && !HandOver(handover, std::move(run))) return;
  handover.Close(cursor.Error());
}

// The reading thread, stopped and joined on every way out of ReadAhead.
class ReadingThread {
 public:
  ReadingThread(Cursor& cursor, RunHandover& handover)
      : handover_(handover), thread_(Start(cursor, handover)) {}
  ~ReadingThread() {
    handover_.Stop();
    thread_.join();
  }
  ReadingThread(const ReadingThread&) = delete;
  ReadingThread& operator=(const ReadingThread&) = delete;

 private:
  // With the signals that end the program held, so that they always go to
  // the main thread.
  static std::thread Start(Cursor& cursor, RunHandover& handover) {
    SignalsHeld held;
    return std::thread(ReadCursor, std::ref(cursor), std::ref(handover));
  }

  RunHandover& handover_;
  std::thread thread_;
};

// Gives take each document of each run, in order.
Status TakeAll(RunHandover& handover, const StoredDocumentTaker& take) {
  Run run;
  while (handover.Take(run)) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(run.data());
    for (std::size_t pos = 0; pos < run.size();) {
      std::uint32_t length = 0;
      std::memcpy(&length, bytes + pos, sizeof length);
      length = BSON_UINT32_FROM_LE(length);
      if (Status taken = take(bytes + pos, length); !taken.ok()) return taken;
      pos += length;
    }
  }
  return handover.End();
}

}  // namespace

Status ReadAheadStored(Cursor& cursor, const StoredDocumentTaker& take, std::size_t aheadBytes) {
  RunHandover handover(aheadBytes);
  std::optional<ReadingThread> reader;
  try {
    reader.emplace(cursor, handover);
  } catch (const std::system_error&) {
    // No thread to be had: the same documents, read in turn.
    SizedCursor sized(cursor);
    std::string_view document;
    while (sized.Next(&document)) {
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(document.data());
      if (Status taken = take(bytes, document.size()); !taken.ok()) return taken;
    }
    return sized.Error();
  }
  return TakeAll(handover, take);
}

}  // namespace db
