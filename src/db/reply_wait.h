// How long a request may wait for the device's database to answer, and how a
// failed request is reported: which request failed and how.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "base/status.h"
#include "db/failure.h"

namespace db {

// The time limit of every request (a find, each later batch, a ping, a
// listing).
inline constexpr std::chrono::seconds kReplyTimeout{300};

// The time limit of the handshake that opens each connection to the
// database, before any request is sent on it.
inline constexpr std::chrono::seconds kHandshakeTimeout{10};

// kReplyTimeout, or LANSCRY_TEST_REPLY_TIMEOUT_MS (milliseconds), which tests
// set low to see a request run out of time.
std::chrono::milliseconds ReplyTimeout();

// kHandshakeTimeout, or LANSCRY_TEST_HANDSHAKE_TIMEOUT_MS (milliseconds),
// which tests set low to see a handshake run out of time.
std::chrono::milliseconds HandshakeTimeout();

// The failure of a request (say "the find on ace.user") in the words the
// user reads:
// - no answer within the limit:
//   "the device's database did not answer the find on ace.user within 300 s"
// - a new connection's greeting that got no answer within its own limit:
//   "the device's database did not answer the handshake of a new connection within 10 s"
// - a connection that the database closed, at its greeting or later:
//   "the device's database closed the connection before answering the find on ace.user"
// - an answer that breaks the protocol:
//   "the device's database sent a reply that lanscry cannot read to the find on ace.user: "
//   followed by what is wrong with it
// - a connection that failed otherwise:
//   "the connection to the device's database failed during the find on ace.user: "
//   followed by the system's words
// The server's own error, a connection that could not be made and a server
// too old to talk to say why themselves: their words alone.
Status RequestFailed(const Failure& failure, std::string_view request);

// The limit as the messages write it: "300 s", "1.5 s".
std::string LimitText(std::chrono::milliseconds limit);

}  // namespace db
