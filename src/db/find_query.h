// FindQuery: what a find asks of the server beyond the collection: which
// documents (the filter), in what order, which fields of each, and how many.
// Everything is done by the server; nothing is filtered on this side.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "db/bson_document.h"

namespace db {

struct FindQuery {
  BsonDocument filter;                     // the empty document selects all
  std::optional<BsonDocument> sort;        // none: the server's natural order
  std::optional<BsonDocument> projection;  // none: whole documents
  std::uint64_t limit = 0;                 // 0: no limit
  std::uint64_t skip = 0;

  // The find's options (sort, projection, skip, limit), or none when the
  // query asks for none of them, so that a plain find stays the command it
  // always was.
  std::optional<BsonDocument> Options() const;

  // The find command on collection: its filter, then the options.
  BsonDocument FindCommand(const std::string& collection) const;
};

}  // namespace db
