/*
 * Turns a failed database request into the sentence the user reads, and supplies the time limits
 * that such a sentence may quote. Both limits pass through one helper that lets a test setting
 * stand in for the built-in constant. The limit printed comes from the failure itself, not from
 * the current setting.
 */
#include "db/reply_wait.h"

#include <cstdio>
#include <string>

#include "base/test_setting.h"

namespace db {
namespace {

// The fallback is widened to milliseconds before the lookup, so 10 s goes in as 10000 and a
// setting can be shorter than a second.
std::chrono::milliseconds Setting(const char* name, std::chrono::seconds fallback) {
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(fallback);
  return std::chrono::milliseconds(TestSetting(name, milliseconds.count()));
}

constexpr std::string_view kDatabase = "the device's database";

}  // namespace

std::chrono::milliseconds ReplyTimeout() {
  return Setting("LANSCRY_TEST_REPLY_TIMEOUT_MS", kReplyTimeout);
}

std::chrono::milliseconds HandshakeTimeout() {
  return Setting("LANSCRY_TEST_HANDSHAKE_TIMEOUT_MS", kHandshakeTimeout);
}

std::string LimitText(std::chrono::milliseconds limit) {
  char text[32];
  // %g drops trailing zeros, so 10000 ms reads "10 s" and 250 ms reads "0.25 s"; dividing as a
  // double keeps the fraction.
  std::snprintf(text, sizeof text, "%g s", static_cast<double>(limit.count()) / 1000);
  return text;
}

Status RequestFailed(const Failure& failure, std::string_view request) {
  const std::string database(kDatabase);
  const std::string asked(request);
  switch (failure.kind) {
    case Failure::Kind::kTimedOut:
      return Status::Error(database + " did not answer " + asked + " within " +
                           LimitText(failure.limit));
    case Failure::Kind::kHandshakeTimedOut:
      return Status::Error(database + " did not answer the handshake of a new connection within " +
                           LimitText(failure.limit));
    case Failure::Kind::kClosed:
      return Status::Error(database + " closed the connection before answering " + asked);
    case Failure::Kind::kUnreadable:
      return Status::Error(database + " sent a reply that lanscry cannot read to " + asked + ": " +
                           failure.detail);
    case Failure::Kind::kBroken:
      return Status::Error("the connection to " + database + " failed during " + asked + ": " +
                           failure.detail);
    // Listed without a default, so a compiler that checks enum switches can point out a kind added
    // later.
    case Failure::Kind::kServer:
    case Failure::Kind::kUnreachable:
    case Failure::Kind::kTooOld:
      break;
  }
  return Status::Error(failure.detail);
}

}  // namespace db
