// Failure: how a request to the device's database failed, before it is put
// into words for the request concerned (reply_wait.h). The layers that talk
// to the database (message_link.h, connection.h) know how something failed
// but not which of the user's requests it was; the client and its cursors
// know both.
#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <variant>

namespace db {

struct Failure {
  enum class Kind {
    kServer,             // the server's own error: detail is its message
    kClosed,             // the connection ended before the answer came
    kTimedOut,           // no answer within limit
    kHandshakeTimedOut,  // a new connection's greeting got no answer within limit
    kUnreadable,         // the answer breaks the protocol: detail says how
    kBroken,             // the connection failed otherwise: detail is the system's words
    kUnreachable,        // no connection could be made: detail says why
    kTooOld,             // the server is older than this client speaks to: detail says so
  };

  Kind kind = Kind::kServer;
  std::string detail;
  std::chrono::milliseconds limit{0};
};

// A value, or the failure that left none.
template <class T>
class Fallible {
 public:
  Fallible(T value) : state_(std::move(value)) {}            // NOLINT: implicit by design
  Fallible(Failure failure) : state_(std::move(failure)) {}  // NOLINT: implicit by design

  bool ok() const { return std::holds_alternative<T>(state_); }
  const Failure& failure() const { return std::get<Failure>(state_); }
  T& value() & { return std::get<T>(state_); }
  T&& value() && { return std::get<T>(std::move(state_)); }

 private:
  std::variant<T, Failure> state_;
};

}  // namespace db
