// What a reply that opens or continues a cursor holds: the server's cursor
// id, the collection later requests name, and the batch of documents. Read
// from a reply the device sent, so every part is checked.
#pragma once

#include <bson/bson.h>

#include <cstdint>
#include <string>

#include "db/failure.h"

namespace db {

struct CursorBatch {
  std::int64_t id = 0;     // 0: the result ends with this batch
  std::string collection;  // from the cursor's namespace; fallback without one
  bson_iter_t documents;   // before the batch's first entry, within reply
};

// Reads the "cursor" of reply, its batch under batchKey ("firstBatch",
// "nextBatch"). Fails as kUnreadable when the cursor, its id or its batch is
// missing.
Fallible<CursorBatch> ReadCursorBatch(const bson_t& reply, const char* batchKey,
                                      const std::string& fallback);

// The next document of a batch (its bytes valid as long as the reply);
// false at the batch's end, or with failed set when an entry is not a
// document or does not fit the batch.
bool NextInBatch(bson_iter_t& documents, std::string_view* document, bool* failed);

}  // namespace db
