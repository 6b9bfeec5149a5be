// How long a request may wait for the device's database to answer, and how a
// request that waited that long is reported: in words that say which request
// waited and for how long, before the database library's own message (which
// says "socket error or timeout", or names a handshake the user never asked
// for).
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

// kReplyTimeout, or LANSCRY_TEST_REPLY_TIMEOUT_MS (milliseconds), which tests
// set low to see a request run out of time.
std::chrono::milliseconds ReplyTimeout();

// The failure of a request (say "the find on ace.user") that waited `waited`
// for its answer. When the wait took the whole limit (the library gives up
// at the limit; a failure sooner is not a timeout):
//   "the device's database did not answer the find on ace.user within 300 s: "
// and the library's message; otherwise the library's message alone.
Status RequestFailed(const bson_error_t& error, std::string_view request,
                     std::chrono::nanoseconds waited);

// The limit as the messages write it: "300 s", "1.5 s".
std::string LimitText(std::chrono::milliseconds limit);

}  // namespace db
