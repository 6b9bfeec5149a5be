// The few parts of the database's wire protocol that the keeper reads: the
// header of each message, the client's opening handshake (which the keeper
// answers itself from the device's own answer to its greeting), and the turns
// of requests and replies, which tell when a connection to the device may
// serve the next command.
//
// Every message starts with a 16-byte header of little-endian 32-bit
// integers: its whole length, its request id, the id of the request it
// answers, and its kind (opcode).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace keep {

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
constexpr std::int32_t kOpMsg = 2013;

// The header at the start of bytes; nullopt while fewer than 16 bytes are
// there or when the length cannot be a message's.
std::optional<MessageHeader> ReadHeader(std::string_view bytes);

// The greeting the keeper sends on a new connection to the device, as the
// database client would: a legacy "isMaster" query on admin.$cmd.
std::string GreetingRequest(std::int32_t requestId);

// The first document of a reply to a legacy query (the device's answer to
// the greeting), as BSON bytes; nullopt when message is no such reply.
std::optional<std::string> FirstReplyDocument(std::string_view message);

// Whether message (whole) is a client's opening "isMaster" query that the
// answer to the keeper's greeting answers too: nothing in it asks for more
// (authentication, say).
bool IsPlainHandshake(std::string_view message);

// The reply to the handshake request with id requestTo: the device's answer
// (hello, BSON bytes) to the keeper's greeting.
std::string HandshakeReply(std::int32_t requestTo, std::string_view hello);

// Follows the messages of one connection as its bytes pass, one direction
// each, and keeps count of the replies the client still waits for. A
// connection whose turns are all done, and that used nothing this count does
// not understand, can serve the next client.
class Turns {
 public:
  // Bytes the client sent towards the device.
  void Requested(std::string_view bytes) { Follow(up_, bytes, true); }
  // Bytes the device sent towards the client.
  void Replied(std::string_view bytes) { Follow(down_, bytes, false); }
  // Nothing is owed either way, and no message has passed in part.
  bool Settled() const;

 private:
  // Where one direction stands: the first bytes of the message under way
  // (enough for its header and flags), and what of it is still to pass.
  struct Direction {
    std::string start;
    std::int64_t rest = 0;
  };
  void Follow(Direction& direction, std::string_view bytes, bool request);
  void Count(const MessageHeader& header, std::uint32_t flags, bool request);

  Direction up_;
  Direction down_;
  std::int64_t owed_ = 0;
  bool understood_ = true;
};

}  // namespace keep
