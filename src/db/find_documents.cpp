#include "db/find_documents.h"

#include <mongoc/mongoc.h>

#include <memory>

#include "db/cursor.h"
#include "db/document_from_bson.h"

namespace db {

Status ForEachDocument(const Collection& collection, const BsonDocument& filter,
                       const DocumentSink& sink) {
  Cursor cursor(
      mongoc_collection_find_with_opts(collection.handle(), filter.get(), nullptr, nullptr));
  const bson_t* raw = nullptr;
  while (mongoc_cursor_next(cursor.get(), &raw)) {
    Result<Document> document = DocumentFromBson(*raw);
    if (!document.ok()) return document.status();
    if (Status s = sink(std::move(document).value()); !s.ok()) return s;
  }
  // The loop also ends when a batch cannot be fetched; only the cursor's
  // error tells that apart from the end of the result.
  bson_error_t error;
  if (mongoc_cursor_error(cursor.get(), &error)) return Status::Error(error.message);
  return Status::Ok();
}

Result<Documents> FindDocuments(const Collection& collection, const BsonDocument& filter) {
  Documents documents;
  Status s = ForEachDocument(collection, filter, [&documents](Document&& document) {
    documents.push_back(std::move(document));
    return Status::Ok();
  });
  if (!s.ok()) return s;
  return documents;
}

Result<Documents> AllDocuments(const Collection& collection) {
  return FindDocuments(collection, BsonDocument());
}

}  // namespace db
