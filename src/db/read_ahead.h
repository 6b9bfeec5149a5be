// ReadAhead: reads a cursor to its end on a thread of its own while the
// caller works on the documents already read.
//
// A cursor fetches the next batch of a result only when the last one is used
// up, and waits for all of it; read in turn, every batch would be fetched
// while nothing else happens and worked on while the connection is idle.
// Here a reading thread copies the documents out of each batch and goes to
// fetch the next one while the caller converts and writes the copies.
#pragma once

#include <bson/bson.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "base/status.h"
#include "db/cursor.h"

namespace db {

// How far the reading thread may get ahead of the caller, in bytes of memory
// holding copies of stored documents: several batches (batch_size.h), so
// that the next batches are fetched while the last one is worked on.
inline constexpr std::size_t kReadAheadBytes = 4 << 20;

// Gives each document of the cursor to take (const bson_t& -> Status), in
// order, on the calling thread, until the result ends; take's error ends the
// walk (once the batch being fetched, if any, has arrived). Fails with the
// cursor's own error (a failed first command, a batch that could not be
// fetched) once the documents before it are taken. The cursor, and the
// client it belongs to, are used only by the reading thread until this
// returns; the reading thread has ended by then, whatever the outcome.
// aheadBytes bounds the memory the documents in between take (one document
// goes through however large). Later batches are asked for in the size
// BatchSizer (batch_size.h) gives.
template <class Take>
Status ReadAhead(Cursor& cursor, Take take, std::size_t aheadBytes = kReadAheadBytes);

// ReadAhead with each document given as its stored bytes.
using StoredDocumentTaker = std::function<Status(const std::uint8_t* bytes, std::size_t size)>;
Status ReadAheadStored(Cursor& cursor, const StoredDocumentTaker& take, std::size_t aheadBytes);

template <class Take>
Status ReadAhead(Cursor& cursor, Take take, std::size_t aheadBytes) {
  const auto takeStored = [&take](const std::uint8_t* bytes, std::size_t size) {
    bson_t document;
    // The sizes are the cursor's, which checked them.
    bson_init_static(&document, bytes, size);
    return take(static_cast<const bson_t&>(document));
  };
  return ReadAheadStored(cursor, takeStored, aheadBytes);
}

}  // namespace db
