// Conversion of one stored BSON document into a Document, value by value,
// giving exactly what writing it as relaxed Extended JSON and reading that
// text back as plain JSON would give.
#pragma once

#include <bson/bson.h>

#include "base/status.h"
#include "db/document.h"

namespace db {

// The document as a JSON object: numbers as doubles (64-bit integers rounded
// to the nearest double), a field given twice keeps its last value, texts
// with invalid UTF-8 get U+FFFD for each bad byte. Fails on a document whose
// bytes are not well-formed BSON or that nests more than 200 levels deep.
Result<Document> DocumentFromBson(const bson_t& bson);

}  // namespace db
