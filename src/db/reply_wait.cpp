#include "db/reply_wait.h"

#include <mongoc/mongoc.h>

#include <cstdio>
#include <string>
#include <utility>

#include "base/test_setting.h"

namespace db {
namespace {

std::chrono::milliseconds Setting(const char* name, std::chrono::seconds fallback) {
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(fallback);
  return std::chrono::milliseconds(TestSetting(name, milliseconds.count()));
}

// The library ends a wait at its limit as measured by its own clock: a
// little less on ours is still the whole limit.
bool TookTheLimit(std::chrono::nanoseconds waited, std::chrono::milliseconds limit) {
  return waited >= limit - limit / 20;
}

// How the library's description of a failed handshake (inside "No suitable
// servers found ...: [...]") says that the server closed the connection.
constexpr std::string_view kHandshakeClosed = "Server closed connection.";

Status Explained(std::string words, const char* library) {
  return Status::Error(std::move(words) + ": " + library);
}

Status ClosedBefore(std::string_view request, const char* library) {
  return Explained(
      "the device's database closed the connection before answering " + std::string(request),
      library);
}

// The connection could not be set up: the request was never sent.
Status HandshakeFailed(const bson_error_t& error, std::string_view request,
                       std::chrono::nanoseconds waited) {
  const std::chrono::milliseconds limit = HandshakeTimeout();
  if (TookTheLimit(waited, limit)) {
    const std::string words =
        "the device's database did not answer the handshake of a new connection within ";
    return Explained(words + LimitText(limit), error.message);
  }
  if (std::string_view(error.message).find(kHandshakeClosed) != std::string_view::npos) {
    return ClosedBefore(request, error.message);
  }
  return Status::Error(error.message);
}

}  // namespace

std::chrono::milliseconds ReplyTimeout() {
  return Setting("LANSCRY_TEST_REPLY_TIMEOUT_MS", kReplyTimeout);
}

std::chrono::milliseconds HandshakeTimeout() {
  return Setting("LANSCRY_TEST_HANDSHAKE_TIMEOUT_MS", kHandshakeTimeout);
}

std::string LimitText(std::chrono::milliseconds limit) {
  char text[32];
  std::snprintf(text, sizeof text, "%g s", static_cast<double>(limit.count()) / 1000);
  return text;
}

Status RequestFailed(const bson_error_t& error, std::string_view request,
                     std::chrono::nanoseconds waited) {
  if (error.domain == MONGOC_ERROR_SERVER_SELECTION) return HandshakeFailed(error, request, waited);
  const std::chrono::milliseconds limit = ReplyTimeout();
  if (TookTheLimit(waited, limit)) {
    return Explained("the device's database did not answer " + std::string(request) + " within " +
                         LimitText(limit),
                     error.message);
  }
  // Sooner than the limit, a failed read or write on the connection is its
  // end: the tunnel's own failures are told instead of this one.
  if (error.domain == MONGOC_ERROR_STREAM) return ClosedBefore(request, error.message);
  return Status::Error(error.message);
}

}  // namespace db
