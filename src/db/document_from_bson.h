// Conversion of one stored BSON document into a Document, value by value,
// giving exactly what writing it as relaxed Extended JSON and reading that
// text back as plain JSON would give.
#pragma once

#include <bson/bson.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "db/document.h"
#include "render/value_events.h"

namespace db {

template <class Events>
class BsonWalker;

// The document as a JSON object: numbers as doubles (64-bit integers rounded
// to the nearest double), a field given twice keeps its last value, texts
// with invalid UTF-8 get U+FFFD for each bad byte. Fails on a document whose
// bytes are not well-formed BSON or that nests more than 200 levels deep.
// The values are those EmitBsonEvents (bson_events.h) tells.
Result<Document> DocumentFromBson(const bson_t& bson);

// Converts document after document as DocumentFromBson does, keeping the
// space it gathers members in from one to the next: for whole results.
class BsonConverter final : private render::ValueEvents {
 public:
  Result<Document> Convert(const bson_t& bson);

  // Frees what is left of a document that is no longer needed (one made by
  // Convert or any other) in fewer steps than its destructor would take,
  // leaving it an empty map or list.
  void Release(Document& document);

 private:
  // The converter builds each Document from the events of its stored
  // document, as the JSON export writes them, so that the two cannot
  // differ. The walker calls it directly rather than through
  // render::ValueEvents.
  friend class BsonWalker<BsonConverter>;

  void StartObject() override;
  void Key(std::string_view key) override;
  void EndObject() override;
  void StartArray() override;
  void EndArray() override;
  void String(std::string_view text) override;
  void Number(double value) override;
  void Bool(bool value) override;
  void Null() override;
  void Binary(std::span<const std::uint8_t> bytes) override;

  void Open(bool object);
  // Gives a finished value to the container being read, or makes it the
  // document.
  void Put(Document&& value);

  // Per nesting level: the members or elements of the container being read,
  // the space kept for the next container of that level, in this document
  // and the next ones.
  struct Level {
    bool object = false;
    Document::object_t::Members members;
    Document::array_t elements;
  };
  std::vector<Level> levels_;
  std::size_t open_ = 0;  // containers being read: levels_[0, open_)
  Document document_;
};

}  // namespace db
