/*
 * Walks a result document by document, fetching a batch when the last one is used up. Next() reads
 * from batch_; when that ends, Fetch() runs the opening command or a getMore, and TakeBatch()
 * stores the new cursor id and position. An id of 0 after opening means that nothing is left to
 * fetch. Fail() keeps the failure in error_, which stops further fetching.
 */
#include "db/cursor.h"

#include <utility>

#include "db/cursor_reply.h"
#include "db/reply_wait.h"

namespace db {
namespace {

// The first field's value of an opening command, when it is text: the
// collection a find reads.
std::string FirstText(const bson_t& command) {
  bson_iter_t iter;
  if (!bson_iter_init(&iter, &command) || !bson_iter_next(&iter) || !BSON_ITER_HOLDS_UTF8(&iter)) {
    return "";
  }
  return bson_iter_utf8(&iter, nullptr);
}

}  // namespace

// collection_ is read from the member opening_, as the parameter has been moved from; this relies
// on opening_ being declared before collection_.
Cursor::Cursor(Client& client, std::string database, BsonDocument opening, CursorNames names)
    : client_(client),
      database_(std::move(database)),
      opening_(std::move(opening)),
      names_(std::move(names)),
      collection_(FirstText(*opening_.get())) {}

Cursor::~Cursor() {
  Kill();
}

bool Cursor::Next(std::string_view* document) {
  // It loops because a batch may be empty while its id is not 0: an empty firstBatch with id 7
  // leads to a getMore, not to the end.
  for (;;) {
    bool failed = false;
    if (inBatch_ && NextInBatch(batch_, document, &failed)) {
      ++given_;
      return true;
    }
    if (failed) {
      return Fail(Failure{
          Failure::Kind::kUnreadable, "a batch holding something other than whole documents", {}});
    }
    inBatch_ = false;
    if (!error_.ok() || (opened_ && id_ == 0)) return false;
    if (!Fetch()) return false;
  }
}

bool Cursor::Fetch() {
  if (!opened_) {
    opened_ = true;
    Fallible<CommandReply> reply = client_.Run(database_, *opening_.get());
    if (!reply.ok()) return Fail(reply.failure());
    return TakeBatch(*reply.value().document, "firstBatch");
  }
  bson_t* more = bson_new();
  BSON_APPEND_INT64(more, "getMore", id_);
  BSON_APPEND_UTF8(more, "collection", collection_.c_str());
  if (batchSize_ != 0) BSON_APPEND_INT64(more, "batchSize", batchSize_);
  Fallible<CommandReply> reply = client_.Run(database_, *more);
  bson_destroy(more);
  if (!reply.ok()) {
    // The server's cursor is gone or unusable either way.
    id_ = 0;
    return Fail(reply.failure());
  }
  return TakeBatch(*reply.value().document, "nextBatch");
}

bool Cursor::TakeBatch(const bson_t& reply, const char* batchKey) {
  Fallible<CursorBatch> batch = ReadCursorBatch(reply, batchKey, collection_);
  if (!batch.ok()) {
    id_ = 0;
    return Fail(batch.failure());
  }
  id_ = batch.value().id;
  collection_ = batch.value().collection;
  // This position lies within the client's last reply, so another request on the same client makes
  // it invalid.
  batch_ = batch.value().documents;
  inBatch_ = true;
  return true;
}

bool Cursor::Fail(const Failure& failure) {
  inBatch_ = false;
  const std::string request = given_ == 0 || names_.moreOf.empty()
                                  ? names_.opening
                                  : "the request for more of " + names_.moreOf + " (after " +
                                        std::to_string(given_) + " documents)";
  error_ = RequestFailed(failure, request);
  return false;
}

void Cursor::Kill() {
  // An id of 0 covers a cursor never opened, one whose last batch has come and one whose request
  // failed, so none of these sends anything.
  if (id_ == 0) return;
  bson_t* kill = bson_new();
  bson_t ids;
  BSON_APPEND_UTF8(kill, "killCursors", collection_.c_str());
  BSON_APPEND_ARRAY_BEGIN(kill, "cursors", &ids);
  BSON_APPEND_INT64(&ids, "0", id_);
  bson_append_array_end(kill, &ids);
  // Its outcome changes nothing for the result: the server would end the
  // cursor after its idle time anyway.
  (void)client_.Run(database_, *kill);
  bson_destroy(kill);
  id_ = 0;
}

}  // namespace db
