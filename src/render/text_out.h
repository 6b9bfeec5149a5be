// TextOut: where a renderer puts its text. Without a sink the whole text
// builds up and is taken at the end; with one it is handed on in blocks
// between rows, so that a table of any size needs only a block of memory.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "base/status.h"

namespace render {

class TextOut {
 public:
  using Sink = std::function<Status(std::string_view block)>;

  TextOut() = default;
  explicit TextOut(Sink sink) : sink_(std::move(sink)) {}

  // Where the renderer appends.
  std::string& text() { return text_; }

  // Room for a whole text of about size bytes, when the whole text is kept.
  void Reserve(std::uint64_t size) {
    if (!sink_) text_.reserve(static_cast<std::size_t>(size));
  }

  // Between rows: hands the text on once a block of it is ready.
  void RowDone() {
    if (sink_ && text_.size() >= kBlock) Hand();
  }

  // Hands on the rest; the first error of the sink, if any.
  Status Finish() {
    if (sink_) Hand();
    return status_;
  }

  // The whole text (without a sink).
  std::string Take() { return std::move(text_); }

 private:
  static constexpr std::size_t kBlock = 1 << 20;

  void Hand() {
    if (status_.ok() && !text_.empty()) status_ = sink_(text_);
    text_.clear();
  }

  Sink sink_;
  std::string text_;
  Status status_ = Status::Ok();
};

}  // namespace render
