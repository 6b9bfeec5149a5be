// The values of one stored BSON document told as events
// (render/value_events.h), element by element as they are read, instead of
// built: for the JSON export, which writes each document once and needs no
// tree of it. The rules for each kind of BSON value live here alone;
// DocumentFromBson (document_from_bson.h) builds its Documents from these
// events, so both ways give the same values.
#pragma once

#include <bson/bson.h>

#include "base/status.h"
#include "render/value_events.h"

namespace db {

// Tells the document to events as one map, its fields in stored order (a
// field stored twice is told twice: the last one counts, as for any map
// told as events). The values are those of relaxed Extended JSON read back
// as plain JSON: numbers as doubles (64-bit integers rounded to the nearest
// double, NaN and infinities as {"$numberDouble": text}), kinds without a
// JSON form as their "$" maps, texts and keys as valid UTF-8 with U+FFFD for
// each byte that does not start a well-formed sequence.
// Fails with "corrupt BSON document" on bytes that are not well-formed BSON,
// and on a document that nests more than 200 levels deep (counting itself
// and the scopes of code) with "BSON document nested more than 200 levels
// deep": the first of them met in stored order, once the events before it
// are told. The events then stop, leaving the value unfinished.
Status EmitBsonEvents(const bson_t& bson, render::ValueEvents& events);

}  // namespace db
