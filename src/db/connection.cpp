/*
 * Opens a connection, greets the server on it and then turns each command into one message and one
 * checked reply. Greet(), TooOld() and Run() all go through Exchange(), which leaves the reply
 * document in reply_, where the next exchange replaces it. The greeting must come first, because
 * it sets the wire version that chooses Run()'s message form and the length limit for later
 * replies. A command the server refused comes back as a different kind of failure from a broken
 * link.
 */
#include "db/connection.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "wire/message.h"

namespace db {
namespace {

using Clock = std::chrono::steady_clock;

// The smallest longest message a greeting may name: below it, no reply
// with a document of any use would fit.
constexpr std::int32_t kShortestLongest = 16 << 10;

// Whether a reply says its command succeeded: "ok" is 1 (or true).
bool Succeeded(const bson_t& reply) {
  bson_iter_t iter;
  if (!bson_iter_init_find(&iter, &reply, "ok")) return false;
  if (BSON_ITER_HOLDS_BOOL(&iter)) return bson_iter_bool(&iter);
  return NumberField(reply, "ok", 0) == 1;
}

// The server's own words for a failed command: errmsg, or $err in a legacy
// reply.
Failure ServerError(const bson_t& reply) {
  std::string message = TextField(reply, "errmsg");
  if (message.empty()) message = TextField(reply, "$err");
  if (message.empty()) {
    message = "the device's database reported an error without a message";
    bson_iter_t code;
    // The code is added only when the field is there, so a missing one is not shown as code 0.
    if (bson_iter_init_find(&code, &reply, "code")) {
      message += " (code " + std::to_string(NumberField(reply, "code", 0)) + ")";
    }
  }
  return Failure{Failure::Kind::kServer, std::move(message), {}};
}

// The command with the database it runs on, as OP_MSG carries it.
bson_t* WithDatabase(const bson_t& command, std::string_view database) {
  bson_t* body = bson_copy(&command);
  bson_append_utf8(body, "$db", 3, database.data(), static_cast<int>(database.size()));
  return body;
}

// "3.0" of a version text such as "3.0.15": its first two numbers, or
// nothing when it does not start so.
std::string MajorMinor(const std::string& version) {
  // For "3.0.15" the scan stops at the second dot, with end at 3, and gives "3.0". Another
  // character ends it too, so "4.4-rc1" gives "4.4"; "4" and "4." give nothing, for want of a
  // second number.
  std::size_t end = 0;
  int dots = 0;
  while (end < version.size() && end < 16) {
    const char c = version[end];
    if (c == '.' && ++dots == 2) break;
    if (c != '.' && std::isdigit(static_cast<unsigned char>(c)) == 0) break;
    ++end;
  }
  const std::string start = version.substr(0, end);
  if (dots == 0 || start.empty() || start.back() == '.' || start.front() == '.') return "";
  return start;
}

}  // namespace

std::string TextField(const bson_t& document, const char* key) {
  bson_iter_t iter;
  if (!bson_iter_init_find(&iter, &document, key) || !BSON_ITER_HOLDS_UTF8(&iter)) return "";
  std::uint32_t size = 0;
  const char* text = bson_iter_utf8(&iter, &size);
  return std::string(text, size);
}

std::int64_t NumberField(const bson_t& document, const char* key, std::int64_t fallback) {
  bson_iter_t iter;
  if (!bson_iter_init_find(&iter, &document, key)) return fallback;
  switch (bson_iter_type(&iter)) {
    case BSON_TYPE_DOUBLE: {
      const double value = bson_iter_double(&iter);
      // Beyond what a 64-bit integer holds (or not a number): no value.
      if (!(value > -9.2e18 && value < 9.2e18)) return fallback;
      // Truncates toward zero, so 2.9 gives 2. The range test has to come first, since casting NaN
      // or a value too large for the type is undefined.
      return static_cast<std::int64_t>(value);
    }
    case BSON_TYPE_INT32:
      return bson_iter_int32(&iter);
    case BSON_TYPE_INT64:
      return bson_iter_int64(&iter);
    default:
      return fallback;
  }
}

Fallible<std::unique_ptr<Connection>> Connection::Open(const ServerAddress& address,
                                                       const Limits& limits) {
  const auto deadline = Clock::now() + limits.handshake;
  Fallible<std::unique_ptr<MessageLink>> link =
      MessageLink::Open(address, deadline, limits.handshake);
  if (!link.ok()) return link.failure();
  std::unique_ptr<Connection> connection(new Connection(std::move(link).value(), limits));
  if (Fallible<bool> greeted = connection->Greet(); !greeted.ok()) return greeted.failure();
  return connection;
}

Fallible<CommandReply> Connection::Exchange(const std::string& message, std::int32_t requestId,
                                            std::chrono::milliseconds limit) {
  // One deadline covers sending and receiving: of a limit of 10 seconds, a send that takes 3
  // leaves 7 for the reply.
  const auto deadline = Clock::now() + limit;
  if (Fallible<bool> sent = link_->Send(message, deadline, limit); !sent.ok()) {
    return sent.failure();
  }
  // longestMessage_ is 0 until the greeting has been answered, so the greeting's own reply is read
  // under the default limit.
  const std::int32_t longest = longestMessage_ > 0 ? longestMessage_ : wire::kDefaultLongestMessage;
  Fallible<std::string_view> received = link_->Receive(longest, deadline, limit);
  if (!received.ok()) return received.failure();
  Result<wire::Reply> reply = wire::ReadReply(received.value(), requestId);
  if (!reply.ok()) return Failure{Failure::Kind::kUnreadable, reply.status().message(), {}};
  // bson_init_static borrows these bytes instead of copying them, so reply_ can be read only as
  // long as the received message stays in place.
  const std::string_view document = reply.value().document;
  // ReadReply checked the document whole.
  (void)bson_init_static(&reply_, reinterpret_cast<const std::uint8_t*>(document.data()),
                         document.size());
  if (reply.value().queryFailure || !Succeeded(reply_)) return ServerError(reply_);
  return CommandReply{&reply_};
}

Fallible<bool> Connection::Greet() {
  const std::int32_t id = nextRequestId_++;
  Fallible<CommandReply> hello = Exchange(wire::Greeting(id), id, limits_.handshake);
  if (!hello.ok()) {
    Failure failure = hello.failure();
    if (failure.kind == Failure::Kind::kTimedOut) failure.kind = Failure::Kind::kHandshakeTimedOut;
    return failure;
  }
  const bson_t& answer = *hello.value().document;
  const std::int64_t maxWire = NumberField(answer, "maxWireVersion", 0);
  // Clamped before narrowing, so that a huge value cannot wrap round in 32 bits. A missing field
  // counts as 0 and leads to the refusal below.
  wireVersion_ = static_cast<std::int32_t>(std::clamp<std::int64_t>(maxWire, 0, 1 << 20));
  const std::int64_t longest =
      NumberField(answer, "maxMessageSizeBytes", wire::kDefaultLongestMessage);
  // A named limit of 1000 is raised to 16384, and one above the default is lowered to it.
  longestMessage_ = static_cast<std::int32_t>(
      std::clamp<std::int64_t>(longest, kShortestLongest, wire::kDefaultLongestMessage));
  if (wireVersion_ < kOldestWireVersion) return TooOld();
  return true;
}

Failure Connection::TooOld() {
  const std::string wireText = "wire version " + std::to_string(wireVersion_);
  bson_t* command = BCON_NEW("buildInfo", BCON_INT32(1));
  const std::int32_t id = nextRequestId_++;
  // Sent as a legacy query, since wire versions this low are below the first that takes OP_MSG.
  Fallible<CommandReply> info =
      Exchange(wire::QueryMessage(id, "admin", *command), id, limits_.handshake);
  bson_destroy(command);
  // A failed buildInfo is not reported: the refusal then names only the wire version. With
  // "3.0.15" and wire version 3 it says "MongoDB 3.0 (wire version 3)".
  const std::string version =
      info.ok() ? MajorMinor(TextField(*info.value().document, "version")) : "";
  const std::string server = version.empty() ? "a MongoDB older than 3.2 (" + wireText + ")"
                                             : "MongoDB " + version + " (" + wireText + ")";
  return Failure{Failure::Kind::kTooOld,
                 "the device's database is " + server + "; lanscry needs 3.2 or later",
                 {}};
}

Fallible<CommandReply> Connection::Run(std::string_view database, const bson_t& command) {
  const std::int32_t id = nextRequestId_++;
  if (wireVersion_ >= kFirstOpMsgWireVersion) {
    bson_t* body = WithDatabase(command, database);
    const std::string message = wire::CommandMessage(id, *body);
    bson_destroy(body);
    return Exchange(message, id, limits_.reply);
  }
  return Exchange(wire::QueryMessage(id, database, command), id, limits_.reply);
}

}  // namespace db
