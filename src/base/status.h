// Status and Result: how operations report failure across module lines.
//
// A failed Status carries the message shown to the user, unchanged from where
// it arose (a library's error text is passed on as it is, never reworded).
#pragma once

#include <string>
#include <utility>
#include <variant>

class [[nodiscard]] Status {
 public:
  static Status Ok() { return Status(); }
  static Status Error(std::string message) { return Status(std::move(message), false); }
  // A failure whose message has already been written to the user; it only
  // decides the exit status.
  static Status Reported() { return Status(std::string(), true); }

  bool ok() const { return !failed_; }
  bool reported() const { return reported_; }
  const std::string& message() const { return message_; }

 private:
  Status() = default;
  Status(std::string message, bool reported)
      : message_(std::move(message)), failed_(true), reported_(reported) {}

  std::string message_;
  bool failed_ = false;
  bool reported_ = false;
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
