// Stored BSON documents written as MongoDB Extended JSON v2, for `dump
// --ejson`: unlike the JSON export (render/json_writer.h), nothing is lost
// on the way. Every value keeps its BSON type (an int32 stays apart from an
// int64 and from a double, a date from a number) and every document keeps
// its members exactly as stored: in stored order, a key stored twice
// written twice. Read back by an Extended JSON parser, the text gives the
// stored documents again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace db {

enum class ExtendedJsonMode {
  // Every number and date in its type's wrapper: {"$numberInt": "1"},
  // {"$date": {"$numberLong": "0"}}.
  Canonical,
  // Int32, int64 and finite doubles as plain JSON numbers, dates from 1970
  // to 9999 as ISO-8601 text; everything else as in Canonical.
  Relaxed,
};

// The names of each mode, indexed by the mode (the first is its text
// form): what `dump --ejson` reads.
const std::vector<std::vector<std::string>>& ExtendedJsonModeNames();

// Writes stored documents, in retrieval order, as Extended JSON v2, and
// hands the text on in blocks of about a megabyte as it grows: the text of
// a result is never held whole, only the block being filled.
class ExtendedJsonWriter {
 public:
  // Takes each block of the text in order; an error it returns is the
  // writer's.
  using Sink = std::function<Status(std::string_view block)>;

  // lines: JSON Lines, each document compact (no whitespace) on a line of
  // its own ending in "\n"; no documents, no text at all. Otherwise one
  // array, "[]" when there are no documents, else each document on its own
  // lines, indented two spaces a level like the JSON export, and no line
  // feed after the closing bracket.
  // forTerminal: DEL, the C1 controls and the bidi controls inside texts
  // are written as "\uHHHH" escapes too, as the JSON export does for a
  // terminal, so that the terminal shows them rather than acts on them.
  ExtendedJsonWriter(Sink sink, ExtendedJsonMode mode, bool lines, bool forTerminal);
  ~ExtendedJsonWriter();
  ExtendedJsonWriter(const ExtendedJsonWriter&) = delete;
  ExtendedJsonWriter& operator=(const ExtendedJsonWriter&) = delete;

  // Adds one stored document, given as its BSON bytes. Fails with "corrupt
  // BSON document" on bytes that are not well-formed BSON, and with "BSON
  // document nested more than 200 levels deep" on a document nested deeper
  // (counting itself and the scopes of code), whichever comes first in
  // stored order, as db::EmitBsonEvents does; nothing of a failed document
  // is kept. Also fails when the sink refuses a full block.
  Status Add(const std::uint8_t* bytes, std::size_t size);

  // Hands on the rest of the text. Call once, after the last Add.
  Status Finish();

 private:
  class Text;  // the block being filled, and how documents are written to it

  Sink sink_;
  std::unique_ptr<Text> text_;
  const bool lines_;
  std::size_t count_ = 0;
};

}  // namespace db
