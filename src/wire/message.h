// The database's wire protocol, as far as this program speaks it: the framing
// of every message, the two ways of asking (OP_MSG from MongoDB 3.6 on, a
// legacy OP_QUERY on "<db>.$cmd" before), and the two kinds of answer
// (OP_MSG and OP_REPLY). Both the database client (db/) and the keeper
// (keep/) read and write messages through this one codec.
//
// Every message starts with a 16-byte header of little-endian 32-bit
// integers: its whole length, its request id, the id of the request it
// answers, and its kind (opcode). What the device sends is untrusted: every
// reader here checks each length against the bytes it has before it uses
// them, and says what is wrong when something is.
#pragma once

#include <bson/bson.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/status.h"

namespace wire {

struct MessageHeader {
  std::int32_t length = 0;
  std::int32_t requestId = 0;
  std::int32_t responseTo = 0;
  std::int32_t opCode = 0;
};

constexpr std::size_t kHeaderSize = 16;
constexpr std::int32_t kOpReply = 1;
constexpr std::int32_t kOpQuery = 2004;
constexpr std::int32_t kOpGetMore = 2005;
constexpr std::int32_t kOpKillCursors = 2007;
constexpr std::int32_t kOpCompressed = 2012;
constexpr std::int32_t kOpMsg = 2013;

// The largest message a server takes or sends when its greeting does not
// say (every version so far: 48 MB).
constexpr std::int32_t kDefaultLongestMessage = 48000000;

// The largest message anything here reads: the servers' largest and room
// above it.
constexpr std::int32_t kLongestMessage = 64 << 20;

// OP_QUERY flag bits.
constexpr std::uint32_t kQuerySecondaryOk = 1u << 2;
constexpr std::uint32_t kQueryExhaust = 1u << 6;
// OP_REPLY flag bits.
constexpr std::uint32_t kReplyCursorNotFound = 1u << 0;
constexpr std::uint32_t kReplyQueryFailure = 1u << 1;
constexpr std::uint32_t kReplyAwaitCapable = 1u << 3;
// OP_MSG flag bits.
constexpr std::uint32_t kMsgChecksumPresent = 1u << 0;
constexpr std::uint32_t kMsgMoreToCome = 1u << 1;

// The little-endian 32-bit integer at `at`, which the caller has checked
// lies within bytes.
std::int32_t Int32At(std::string_view bytes, std::size_t at);

// The header at the start of bytes; nullopt while fewer than 16 bytes are
// there or when the length cannot be a message's (below a header, above
// longest).
std::optional<MessageHeader> ReadHeader(std::string_view bytes,
                                        std::int32_t longest = kLongestMessage);

// A command as an OP_MSG: no flags, one body section. The body names its
// database itself ("$db").
std::string CommandMessage(std::int32_t requestId, const bson_t& body);

// A command as a legacy query on database's "$cmd" collection, one document
// asked for, secondaryOk set as drivers set it on a direct connection.
std::string QueryMessage(std::int32_t requestId, std::string_view database, const bson_t& query);

// An OP_REPLY to request requestTo carrying one document (BSON bytes).
std::string ReplyMessage(std::int32_t requestTo, std::string_view document);

// The greeting a new connection opens with, as drivers send it: a legacy
// "isMaster" query on admin.$cmd, which servers of every version answer.
std::string Greeting(std::int32_t requestId);

// The one document a reply carries, as read from a whole message: an
// OP_MSG's body, or the first document of an OP_REPLY. queryFailure is the
// OP_REPLY's flag that says the document is an error ("$err").
struct Reply {
  std::string_view document;
  bool queryFailure = false;
};

// Reads message (exactly one whole message, header included) as the answer
// to request `requestTo`. Fails, saying what is wrong in words that name no
// one ("its length, 12 bytes, is below a header's 16"), when the message is
// cut short or overlong for its header, answers another request, is of a
// kind that is no reply (or compressed, which this side never offers), has
// flags or sections an answer to this side cannot have, or holds a document
// that is not whole (IsDocument).
Result<Reply> ReadReply(std::string_view message, std::int32_t requestTo);

// Whether bytes hold exactly one BSON document whose fields are whole: each
// of its own fields is checked, not what nested documents hold (the readers
// that go into them check that, as deep as they go).
bool IsDocument(std::string_view bytes);

}  // namespace wire
