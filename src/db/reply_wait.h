// How long a request may wait for the device's database to answer, and how a
// failed request is reported: where the database library's own message
// leaves the cause unsaid ("socket error or timeout", or a handshake the user
// never asked for, on the tunnel's local port), words that say which request
// failed and how come first, followed by the library's message unchanged.
#pragma once

#include <bson/bson.h>

#include <chrono>
#include <string>
#include <string_view>

#include "base/status.h"

namespace db {

// The time limit of every request (a find, each later batch, a ping, a
// listing): the database library's own default, made explicit.
inline constexpr std::chrono::seconds kReplyTimeout{300};

// The time limit of the handshake that opens each connection to the
// database, before any request is sent on it: the database library's own
// default, made explicit.
inline constexpr std::chrono::seconds kHandshakeTimeout{10};

// kReplyTimeout, or LANSCRY_TEST_REPLY_TIMEOUT_MS (milliseconds), which tests
// set low to see a request run out of time.
std::chrono::milliseconds ReplyTimeout();

// kHandshakeTimeout, or LANSCRY_TEST_HANDSHAKE_TIMEOUT_MS (milliseconds),
// which tests set low to see a handshake run out of time.
std::chrono::milliseconds HandshakeTimeout();

// The failure of a request (say "the find on ace.user") that waited `waited`
// for its answer, as error gives it; the library's message always ends the
// text, after:
// - a handshake that took the whole handshake limit:
//   "the device's database did not answer the handshake of a new connection within 10 s: "
// - a request that took the whole reply limit (the library gives up at the
//   limit; a failure sooner is not a timeout):
//   "the device's database did not answer the find on ace.user within 300 s: "
// - a connection that the database closed, at its handshake or later:
//   "the device's database closed the connection before answering the find on ace.user: "
// Any other failure (the server's own error, which says why) is the
// library's message alone.
Status RequestFailed(const bson_error_t& error, std::string_view request,
                     std::chrono::nanoseconds waited);

// The limit as the messages write it: "300 s", "1.5 s".
std::string LimitText(std::chrono::milliseconds limit);

}  // namespace db
