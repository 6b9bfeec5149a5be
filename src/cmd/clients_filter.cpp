/*
 * Builds the query document that selects client records by their use_fixedip field.
 */
#include "cmd/clients_filter.h"

namespace cmd {

db::BsonDocument ClientsFilter(bool fixedOnly, bool dynamicOnly) {
  // clang-format off
  if (dynamicOnly) {
    // Tested first, so dynamicOnly wins when both switches are set. A record with use_fixedip
    // false matches the second branch, one without the field the first.
    return db::BsonDocument(BCON_NEW(
        "$or", "[",
            "{", "use_fixedip", "{", "$not", "{", "$exists", BCON_BOOL(true), "}", "}", "}",
            "{", "use_fixedip", "{", "$ne", BCON_BOOL(true), "}", "}",
        "]"));
  }
  if (fixedOnly) {
    return db::BsonDocument(BCON_NEW(
        "$and", "[",
            "{", "use_fixedip", "{", "$exists", BCON_BOOL(true), "}", "}",
            "{", "use_fixedip", "{", "$eq", BCON_BOOL(true), "}", "}",
        "]"));
  }
  // clang-format on
  return db::BsonDocument();
}

}  // namespace cmd
