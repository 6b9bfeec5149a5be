// Status and Result: how operations report failure across module lines.
//
// A failed Status carries the message shown to the user, unchanged from where
// it arose (a library's error text is passed on as it is, never reworded),
// and what kind of failure it is: the kind decides whether the usage block
// follows the message and which exit status the process ends with.
#pragma once

#include <string>
#include <utility>
#include <variant>

#include "base/exit_status.h"

class [[nodiscard]] Status {
 public:
  static Status Ok() { return Status(); }
  // Something went wrong while the command ran (a database error, a failed
  // write): the message alone says what.
  static Status Error(std::string message) {
    return Status(std::move(message), Kind::kRuntime, ExitStatus::kFailure);
  }
  // The command line was wrong (unknown flag, missing arguments): the
  // command's usage follows the message.
  static Status UsageError(std::string message) {
    return Status(std::move(message), Kind::kUsage, ExitStatus::kFailure);
  }
  // The device could not be reached or logged in to, or the connection to it
  // failed.
  static Status Unreachable(std::string message) {
    return Status(std::move(message), Kind::kRuntime, ExitStatus::kUnreachable);
  }
  // A failure whose message has already been written to the user; it only
  // decides the exit status.
  static Status Reported() { return Status(std::string(), Kind::kReported, ExitStatus::kFailure); }

  // The same failure told in other words: same kind, same exit status.
  Status WithMessage(std::string message) const {
    Status same = *this;
    same.message_ = std::move(message);
    return same;
  }

  bool ok() const { return kind_ == Kind::kOk; }
  bool reported() const { return kind_ == Kind::kReported; }
  bool usage() const { return kind_ == Kind::kUsage; }
  ExitStatus exitStatus() const { return exitStatus_; }
  const std::string& message() const { return message_; }

 private:
  enum class Kind { kOk, kRuntime, kUsage, kReported };

  Status() = default;
  Status(std::string message, Kind kind, ExitStatus exitStatus)
      : message_(std::move(message)), kind_(kind), exitStatus_(exitStatus) {}

  std::string message_;
  Kind kind_ = Kind::kOk;
  ExitStatus exitStatus_ = ExitStatus::kSuccess;
};

// A value or the Status that explains why there is none.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}       // NOLINT: implicit by design
  Result(Status error) : state_(std::move(error)) {}  // NOLINT: implicit by design

  bool ok() const { return std::holds_alternative<T>(state_); }
  const Status& status() const { return std::get<Status>(state_); }
  T& value() & { return std::get<T>(state_); }
  const T& value() const& { return std::get<T>(state_); }
  T&& value() && { return std::get<T>(std::move(state_)); }

 private:
  std::variant<T, Status> state_;
};
