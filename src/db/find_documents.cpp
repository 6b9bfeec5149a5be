#include "db/find_documents.h"

#include <mongoc/mongoc.h>

#include <memory>

#include "db/cursor.h"
#include "db/document_from_bson.h"
#include "db/read_ahead.h"

namespace db {

Status ForEachDocument(const Collection& collection, const BsonDocument& filter,
                       const DocumentSink& sink, const ArrivalObserver& arrived) {
  Cursor cursor(
      mongoc_collection_find_with_opts(collection.handle(), filter.get(), nullptr, nullptr));
  BsonConverter converter;
  return ReadAhead(cursor.get(), [&sink, &arrived, &converter](const bson_t& raw) {
    if (arrived) arrived(raw.len);
    Result<Document> document = converter.Convert(raw);
    if (!document.ok()) return document.status();
    Status taken = sink(std::move(document).value());
    // What the sink left of the document goes the quick way.
    converter.Release(document.value());
    return taken;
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
