#include "db/find_documents.h"

#include <mongoc/mongoc.h>

#include <memory>

#include "db/cursor.h"
#include "db/document_from_bson.h"

namespace db {

Status ForEachDocument(const Collection& collection, const BsonDocument& filter,
                       const DocumentSink& sink, const ArrivalObserver& arrived) {
  Cursor cursor(
      mongoc_collection_find_with_opts(collection.handle(), filter.get(), nullptr, nullptr));
  return ReadToEnd(cursor.get(), [&sink, &arrived](const bson_t& raw) {
    if (arrived) arrived(raw.len);
    Result<Document> document = DocumentFromBson(raw);
    if (!document.ok()) return document.status();
    return sink(std::move(document).value());
  });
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
