// BsonDocument: an owned bson_t, for query documents built by the commands
// and handed to the database calls.
#pragma once

#include <bson/bson.h>

#include <string>
#include <utility>

namespace db {

class BsonDocument {
 public:
  // The empty document.
  BsonDocument() : bson_(bson_new()) {}
  // Takes ownership of a document made by bson_new, BCON_NEW and the like.
  explicit BsonDocument(bson_t* bson) : bson_(bson) {}
  ~BsonDocument() {
    if (bson_ != nullptr) bson_destroy(bson_);
  }
  BsonDocument(BsonDocument&& other) noexcept : bson_(other.bson_) { other.bson_ = nullptr; }
  BsonDocument& operator=(BsonDocument&& other) noexcept {
    std::swap(bson_, other.bson_);
    return *this;
  }
  BsonDocument(const BsonDocument&) = delete;
  BsonDocument& operator=(const BsonDocument&) = delete;

  // Another document with the same bytes.
  BsonDocument Copy() const { return BsonDocument(bson_copy(bson_)); }

  const bson_t* get() const { return bson_; }
  bson_t* get() { return bson_; }

  // The document in canonical Extended JSON, which keeps types and field
  // order (for tests and diagnostics).
  std::string CanonicalJson() const {
    char* text = bson_as_canonical_extended_json(bson_, nullptr);
    std::string json = text != nullptr ? text : "";
    bson_free(text);
    return json;
  }

 private:
  bson_t* bson_;
};

}  // namespace db
