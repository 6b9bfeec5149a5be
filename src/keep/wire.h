// The few parts of the database's wire protocol that the keeper reads: the
// header of each message, the client's opening handshake (which the keeper
// answers itself from the device's own answer to its greeting), and the turns
// of requests and replies, which tell when a connection to the device may
// serve the next command.
//
// The messages themselves are read and written by the wire codec
// (wire/message.h), which the database client shares.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "wire/message.h"

namespace keep {

using wire::kHeaderSize;
using wire::MessageHeader;
using wire::ReadHeader;

// The device's answer (hello, BSON bytes) to the keeper's greeting, request
// greetingId; nullopt when message (whole) is no such answer.
std::optional<std::string> GreetingAnswer(std::string_view message, std::int32_t greetingId);

// Whether message (whole) is a client's opening "isMaster" query that the
// answer to the keeper's greeting answers too: nothing in it asks for more
// (authentication, say).
bool IsPlainHandshake(std::string_view message);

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
