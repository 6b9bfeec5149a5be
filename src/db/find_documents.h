// FindDocuments and AllDocuments: every document of a collection that a
// filter selects, in the order the server returns them, each converted to a
// Document (see document_from_bson.h).
#pragma once

#include "base/status.h"
#include "db/bson_document.h"
#include "db/collection.h"
#include "db/document.h"

namespace db {

// Runs a find with the filter and no options and reads the cursor to its
// end. Returns the whole result, or the first error (the client's message
// unchanged) and no documents: a failed find, a cursor that fails on a later
// batch, or a document that cannot be converted. A database or collection
// that does not exist gives an empty result.
Result<Documents> FindDocuments(const Collection& collection, const BsonDocument& filter);

// FindDocuments with the empty filter.
Result<Documents> AllDocuments(const Collection& collection);

}  // namespace db
