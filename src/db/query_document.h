// Query documents typed on the command line (a filter, a sort): MongoDB
// Extended JSON, canonical or relaxed, read into BSON with its key order
// kept, as the server is to get it.
#pragma once

#include <string_view>

#include "base/status.h"
#include "db/bson_document.h"

namespace db {

// The document the text writes: {"last_seen": {"$gt": 1700000000}},
// {"_id": {"$oid": "..."}}, {"time": {"$gte": {"$date": "2026-12-01T00:00:00Z"}}}.
// Whole numbers become 32-bit integers where they fit and 64-bit ones
// otherwise, other numbers doubles. Fails, saying where, on text that is not
// JSON or has more after the value ("not valid JSON at character 7: ..."),
// on JSON that is not an object ("expected a JSON object at character 1,
// found an array"), and on a "$" form that is not valid Extended JSON
// ("invalid Extended JSON: " and the reason).
Result<BsonDocument> ParseQueryDocument(std::string_view text);

}  // namespace db
