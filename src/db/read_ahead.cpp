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
#include "db/reply_wait.h"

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
  SizedCursor(mongoc_cursor_t* cursor, std::string_view source)
      : cursor_(cursor), source_(source), sizer_(SlowFetch()) {}

  // The next document, as mongoc_cursor_next gives it.
  bool Next(const bson_t** document) {
    const std::chrono::nanoseconds started = system_calls::CoarseMonotonicNow();
    const bool next = mongoc_cursor_next(cursor_, document);
    lastWait_ = system_calls::CoarseMonotonicNow() - started;
    if (!next) return false;
    ++documents_;
    sizer_.Waited(lastWait_);
    sizer_.Seen((*document)->len);
    if (sizer_.Drifted(asked_)) {
      asked_ = sizer_.Documents();
      mongoc_cursor_set_batch_size(cursor_, asked_);
    }
    return true;
  }

  // The cursor's error, said as the failure of the request that was
  // waited for: the find itself, or a later batch.
  Status Error() const {
    bson_error_t error;
    if (!mongoc_cursor_error(cursor_, &error)) return Status::Ok();
    const std::string request = documents_ == 0
                                    ? "the find on " + std::string(source_)
                                    : "the request for more of " + std::string(source_) +
                                          " (after " + std::to_string(documents_) + " documents)";
    return RequestFailed(error, request, lastWait_);
  }

 private:
  mongoc_cursor_t* cursor_;
  std::string_view source_;
  std::uint64_t documents_ = 0;
  std::chrono::nanoseconds lastWait_{0};  // of the last mongoc_cursor_next
  BatchSizer sizer_;
  std::uint32_t asked_ = 0;  // the batch size set, 0 before any
};

// The reading thread: the cursor to its end, or until the caller stops.
// It owns the cursor meanwhile, so it is also the one that sets the size of
// the batches still to come.
void ReadCursor(mongoc_cursor_t* raw, std::string_view source, RunHandover& handover) {
  SizedCursor cursor(raw, source);
  Run run;
  const bson_t* document = nullptr;
  while (cursor.Next(&document)) {
    run.append(reinterpret_cast<const char*>(bson_get_data(document)), document->len);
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
  ReadingThread(mongoc_cursor_t* cursor, std::string_view source, RunHandover& handover)
      : handover_(handover), thread_(Start(cursor, source, handover)) {}
  ~ReadingThread() {
    handover_.Stop();
    thread_.join();
  }
  ReadingThread(const ReadingThread&) = delete;
  ReadingThread& operator=(const ReadingThread&) = delete;

 private:
  // With the signals that end the program held, so that they always go to
  // the main thread.
  static std::thread Start(mongoc_cursor_t* cursor, std::string_view source,
                           RunHandover& handover) {
    SignalsHeld held;
    return std::thread(ReadCursor, cursor, source, std::ref(handover));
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

Status ReadAheadStored(mongoc_cursor_t* cursor, const StoredDocumentTaker& take,
                       std::size_t aheadBytes, std::string_view source) {
  RunHandover handover(aheadBytes);
  std::optional<ReadingThread> reader;
  try {
    reader.emplace(cursor, source, handover);
  } catch (const std::system_error&) {
    // No thread to be had: the same documents, read in turn.
    SizedCursor sized(cursor, source);
    const bson_t* document = nullptr;
    while (sized.Next(&document)) {
      if (Status taken = take(bson_get_data(document), document->len); !taken.ok()) return taken;
    }
    return sized.Error();
  }
  return TakeAll(handover, take);
}

}  // namespace db
