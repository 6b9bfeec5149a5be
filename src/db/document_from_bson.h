// Conversion of one stored BSON document into a Document, value by value,
// giving exactly what writing it as relaxed Extended JSON and reading that
// text back as plain JSON would give.
#pragma once

#include <bson/bson.h>

#include <vector>

#include "base/status.h"
#include "db/document.h"

namespace db {

// The document as a JSON object: numbers as doubles (64-bit integers rounded
// to the nearest double), a field given twice keeps its last value, texts
// with invalid UTF-8 get U+FFFD for each bad byte. Fails on a document whose
// bytes are not well-formed BSON or that nests more than 200 levels deep.
Result<Document> DocumentFromBson(const bson_t& bson);

// Converts document after document as DocumentFromBson does, keeping the
// space it gathers members in from one to the next: for whole results.
class BsonConverter {
 public:
  Result<Document> Convert(const bson_t& bson);

  // Frees what is left of a document that is no longer needed (one made by
  // Convert or any other) in fewer steps than its destructor would take,
  // leaving it an empty map or list.
  void Release(Document& document);

 private:
  Result<Document> Value(const bson_iter_t& iter, int depth);
  Result<Document> Container(const bson_iter_t& iter, bool isArray, int depth);
  Result<Document> CodeWithScope(const bson_iter_t& iter, int depth);
  Result<Document> Fields(bson_iter_t& iter, bool isArray, int depth);
  Result<Document> List(bson_iter_t& iter, int depth);
  Result<Document> Object(bson_iter_t& iter, int depth);

  // Per nesting level: the members or elements of the container being read.
  std::vector<Document::object_t::Members> members_;
  std::vector<Document::array_t> elements_;
};

}  // namespace db
