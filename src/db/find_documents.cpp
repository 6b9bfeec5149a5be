/*
 * Runs a find and streams its result to a callback in one of three forms: converted Documents,
 * value events or the stored bytes. Each form opens its own cursor through Find and gives it to a
 * read-ahead loop, with a callback that reports a document's size before handing it on. The
 * functions that return a whole list are built on the Document form.
 */
#include "db/find_documents.h"

#include <memory>

#include "db/bson_events.h"
#include "db/cursor.h"
#include "db/document_from_bson.h"
#include "db/read_ahead.h"

namespace db {
namespace {

// The one find every way of reading a result runs.
Cursor Find(const Collection& collection, const FindQuery& query) {
  return Cursor(collection.client(), collection.database(), query.FindCommand(collection.name()),
                CursorNames{"the find on " + collection.Namespace(), collection.Namespace()});
}

}  // namespace

Status ForEachDocument(const Collection& collection, const FindQuery& query,
                       const DocumentSink& sink, const ArrivalObserver& arrived) {
  Cursor cursor = Find(collection, query);
  // One converter serves the whole walk, so the space it gathers members in is reused from
  // document to document.
  BsonConverter converter;
  const auto take = [&sink, &arrived, &converter](const bson_t& raw) {
    if (arrived) arrived(raw.len);
    Result<Document> document = converter.Convert(raw);
    if (!document.ok()) return document.status();
    Document& taken = document.value();
    // The status is held, not returned at once, so that Release runs whether the sink succeeded or
    // failed.
    Status status = sink(std::move(taken));
    // The sink may have left the document whole, or part of it: what is
    // left goes the quick way.
    converter.Release(taken);  // NOLINT(bugprone-use-after-move)
    return status;
  };
  return ReadAhead(cursor, take, kReadAheadBytes);
}

Status ForEachDocumentEvents(const Collection& collection, const FindQuery& query,
                             const DocumentEventsSink& sink, const ArrivalObserver& arrived) {
  Cursor cursor = Find(collection, query);
  const auto take = [&sink, &arrived](const bson_t& raw) {
    if (arrived) arrived(raw.len);
    // The emitter refers to raw, so the sink must call it before returning and not keep it.
    return sink([&raw](render::ValueEvents& events) { return EmitBsonEvents(raw, events); });
  };
  return ReadAhead(cursor, take, kReadAheadBytes);
}

Status ForEachStoredDocument(const Collection& collection, const FindQuery& query,
                             const StoredDocumentSink& sink, const ArrivalObserver& arrived) {
  Cursor cursor = Find(collection, query);
  return ReadAheadStored(
      cursor,
      [&sink, &arrived](const std::uint8_t* bytes, std::size_t size) {
        if (arrived) arrived(size);
        return sink(bytes, size);
      },
      kReadAheadBytes);
}

Result<Documents> FindDocuments(const Collection& collection, const BsonDocument& filter) {
  FindQuery query;
  // The query needs a filter of its own, and the caller's is const, hence the deep copy.
  query.filter = BsonDocument(bson_copy(filter.get()));
  Documents documents;
  Status s = ForEachDocument(collection, query, [&documents](Document&& document) {
    documents.push_back(std::move(document));
    return Status::Ok();
  });
  // An error drops the documents gathered so far, so a partial list is not returned.
  if (!s.ok()) return s;
  return documents;
}

Result<Documents> AllDocuments(const Collection& collection) {
  return FindDocuments(collection, BsonDocument());
}

}  // namespace db
