// Connection: one greeted connection to the device's database, which runs
// commands and gives back each command's reply document.
//
// It opens as drivers do, with a legacy "isMaster" query that servers of
// every version answer, and learns from the answer how to ask: in OP_MSG from
// wire version 6 (MongoDB 3.6) on, as legacy queries on "<db>.$cmd" for wire
// versions 4 and 5 (MongoDB 3.2 and 3.4, which already have the find and
// getMore commands). Older servers are refused before any question, naming
// their version. No sessions, no authentication, no compression: the device's
// database is reached on its own loopback.
#pragma once

#include <bson/bson.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "db/failure.h"
#include "db/message_link.h"

namespace db {

// The oldest wire version spoken to (MongoDB 3.2), and the first that takes
// OP_MSG (MongoDB 3.6).
constexpr std::int32_t kOldestWireVersion = 4;
constexpr std::int32_t kFirstOpMsgWireVersion = 6;

// How long a connection's greeting and each request may wait.
struct Limits {
  std::chrono::milliseconds handshake;
  std::chrono::milliseconds reply;
};

// A command's reply document, valid until the connection's next request.
struct CommandReply {
  const bson_t* document;
};

class Connection {
 public:
  // Connects to address and greets the database, within limits.handshake.
  // Fails as MessageLink::Open does, as kClosed or kUnreadable at the
  // greeting, and as kTooOld for a server older than MongoDB 3.2: "the
  // device's database is MongoDB 3.0 (wire version 3); lanscry needs 3.2 or
  // later".
  static Fallible<std::unique_ptr<Connection>> Open(const ServerAddress& address,
                                                    const Limits& limits);

  // Runs command (whose first field names it) on database and gives its
  // reply document, valid until the next call. Fails as kServer with the
  // server's message when the reply says the command failed ("ok" not 1, or
  // "$err"), and as the link fails otherwise; after a failure other than
  // the server's own, the connection is of no further use.
  Fallible<CommandReply> Run(std::string_view database, const bson_t& command);

  std::int32_t wireVersion() const { return wireVersion_; }

 private:
  Connection(std::unique_ptr<MessageLink> link, const Limits& limits)
      : link_(std::move(link)), limits_(limits) {}

  // Sends message (request id requestId) and reads its reply document into
  // reply_, within limit from now.
  Fallible<CommandReply> Exchange(const std::string& message, std::int32_t requestId,
                                  std::chrono::milliseconds limit);
  // Takes the greeting's answer: the wire version and the longest message.
  Fallible<bool> Greet();
  // The refusal of a server older than kOldestWireVersion, naming its
  // version as buildInfo gives it.
  Failure TooOld();

  std::unique_ptr<MessageLink> link_;
  Limits limits_;
  std::int32_t nextRequestId_ = 1;
  std::int32_t wireVersion_ = 0;
  std::int32_t longestMessage_ = 0;
  bson_t reply_{};
};

// The value of a numeric field (double, 32- or 64-bit integer) of document,
// or fallback when it has none.
std::int64_t NumberField(const bson_t& document, const char* key, std::int64_t fallback);

// The text of a string field of document, or "" when it has none.
std::string TextField(const bson_t& document, const char* key);

}  // namespace db
