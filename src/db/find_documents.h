// FindDocuments and AllDocuments: every document of a collection that a
// filter selects, in the order the server returns them, each converted to a
// Document (see document_from_bson.h). ForEachDocument hands them over one
// at a time, for callers that need not hold them all.
#pragma once

#include <functional>

#include "base/status.h"
#include "db/bson_document.h"
#include "db/collection.h"
#include "db/document.h"
#include "db/find_query.h"
#include "render/value_events.h"

namespace db {

// Takes each document in turn; an error it returns ends the walk.
using DocumentSink = std::function<Status(Document&&)>;

// Told the size in bytes of each stored document as it arrives (for a
// progress line).
using ArrivalObserver = std::function<void(std::size_t bytes)>;

// Runs a find of the query (later batches are asked for in a bounded size,
// batch_size.h), reads the cursor to its end
// and gives each converted document to sink as the cursor delivers it.
// Returns the first error: a failed find, a cursor that fails on a later
// batch (the client's message unchanged), a document that cannot be
// converted, or the sink's own. Documents already given stay given, so a
// caller that must show all or nothing keeps what it made until this
// returns. A database or collection that does not exist gives no documents.
Status ForEachDocument(const Collection& collection, const FindQuery& query,
                       const DocumentSink& sink, const ArrivalObserver& arrived = nullptr);

// Takes each document in turn as events: calling emit tells the document to
// the events given to it (see ForEachDocumentEvents); an error the sink
// returns ends the walk.
using DocumentEventsSink = std::function<Status(const render::ValueEmitter& emit)>;

// ForEachDocument without building Documents, for callers that only write
// each document out: the same find and the same cursor, each document given
// to sink as it arrives, as the events (bson_events.h) of exactly the values
// ForEachDocument's Document would hold. A document that cannot be
// converted makes emit fail with ForEachDocument's message; sink is to
// return that error, which ends the walk. Otherwise fails as
// ForEachDocument does.
Status ForEachDocumentEvents(const Collection& collection, const FindQuery& query,
                             const DocumentEventsSink& sink,
                             const ArrivalObserver& arrived = nullptr);

// Takes each document in turn as its stored bytes, valid during the call;
// an error it returns ends the walk.
using StoredDocumentSink = std::function<Status(const std::uint8_t* bytes, std::size_t size)>;

// ForEachDocument with each document as the server sent it, for writers of
// a lossless form: the same find and cursor, no conversion.
Status ForEachStoredDocument(const Collection& collection, const FindQuery& query,
                             const StoredDocumentSink& sink,
                             const ArrivalObserver& arrived = nullptr);

// The whole result of ForEachDocument, or its error and no documents.
Result<Documents> FindDocuments(const Collection& collection, const BsonDocument& filter);

// FindDocuments with the empty filter.
Result<Documents> AllDocuments(const Collection& collection);

}  // namespace db
