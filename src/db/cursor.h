// Cursor: the documents of a result that the server hands out in batches:
// the command that opens it (a find, a listCollections) with the first
// batch, a getMore for each later one, and a killCursors when the cursor is
// let go before the server has given its last batch, so that nothing is
// left open on the device.
#pragma once

#include <bson/bson.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "base/status.h"
#include "db/bson_document.h"
#include "db/client.h"

namespace db {

// What messages call a cursor's requests: the opening command ("the find
// on ace.user"), and what later batches are of ("ace.user": "the request
// for more of ace.user (after 3 documents)"); with moreOf empty, later
// batches are named as the opening command.
struct CursorNames {
  std::string opening;
  std::string moreOf;
};

class Cursor {
 public:
  // A cursor whose opening command (its first field names the collection
  // read, or "$cmd"-style targets such as listCollections) runs on database
  // when the first document is asked for. The client must outlive it.
  Cursor(Client& client, std::string database, BsonDocument opening, CursorNames names);
  ~Cursor();
  Cursor(const Cursor&) = delete;
  Cursor& operator=(const Cursor&) = delete;

  // The next document's bytes, valid until the next call; false at the end
  // of the result or at a failure, which Error tells.
  bool Next(std::string_view* document);

  // Asks for this many documents in each later batch.
  void SetBatchSize(std::uint32_t documents) { batchSize_ = documents; }

  // The failure that ended Next, in the words of the request that met it;
  // Ok at the end of the result.
  Status Error() const { return error_; }

 private:
  // Runs the opening command, or a getMore, and takes its batch.
  bool Fetch();
  // Takes the cursor of a reply: its id, namespace and batch (batchKey).
  bool TakeBatch(const bson_t& reply, const char* batchKey);
  bool Fail(const Failure& failure);
  void Kill();

  Client& client_;
  std::string database_;
  BsonDocument opening_;
  CursorNames names_;
  bool opened_ = false;
  std::int64_t id_ = 0;     // the server's cursor; 0 once the result is whole
  std::string collection_;  // what getMore and killCursors name
  bson_iter_t batch_{};     // within the last reply
  bool inBatch_ = false;
  std::uint64_t given_ = 0;
  std::uint32_t batchSize_ = 0;  // 0: the server's choice
  Status error_ = Status::Ok();
};

}  // namespace db
