#include "db/find_documents.h"

#include <mongoc/mongoc.h>

#include <memory>

#include "db/bson_events.h"
#include "db/cursor.h"
#include "db/document_from_bson.h"
#include "db/read_ahead.h"

namespace db {
namespace {

// The one find both ways of reading a result run: the filter, no options.
Cursor Find(const Collection& collection, const BsonDocument& filter) {
  return Cursor(
      mongoc_collection_find_with_opts(collection.handle(), filter.get(), nullptr, nullptr));
}

}  // namespace

Status ForEachDocument(const Collection& collection, const BsonDocument& filter,
                       const DocumentSink& sink, const ArrivalObserver& arrived) {
  Cursor cursor = Find(collection, filter);
  BsonConverter converter;
  return ReadAhead(cursor.get(), [&sink, &arrived, &converter](const bson_t& raw) {
    if (arrived) arrived(raw.len);
    Result<Document> document = converter.Convert(raw);
    if (!document.ok()) return document.status();
    Document& taken = document.value();
    Status status = sink(std::move(taken));
    // The sink may have left the document whole, or part of it: what is
    // left goes the quick way.
    converter.Release(taken);  // NOLINT(bugprone-use-after-move)
    return status;
  });
}

Status ForEachDocumentEvents(const Collection& collection, const BsonDocument& filter,
                             const DocumentEventsSink& sink, const ArrivalObserver& arrived) {
  Cursor cursor = Find(collection, filter);
  return ReadAhead(cursor.get(), [&sink, &arrived](const bson_t& raw) {
    if (arrived) arrived(raw.len);
    return sink([&raw](render::ValueEvents& events) { return EmitBsonEvents(raw, events); });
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
