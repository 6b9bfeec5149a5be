// ValueEvents: one value told piece by piece, in the order of its text, to
// a consumer that writes it out or builds it, instead of handed over built.
// A result of millions of documents is read once and written once: told as
// events, a document goes from its stored bytes to its text without the
// tree of allocations a Document is.
//
// The events stand for exactly the values a Document can hold, with the same
// meanings, so that a consumer gives for the events what it gives for the
// Document they stand for.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "base/status.h"
#include "render/document.h"

namespace render {

// A value is told as one of:
//   - String, Number, Bool, Null or Binary: a value without parts;
//   - StartObject, then for each member its Key followed by its value, then
//     EndObject: a map;
//   - StartArray, then each element's value in order, then EndArray: a list.
// Members come in any order, and a key may come more than once: the map is
// the one Document::object_t::FromMembers makes of them, its members in the
// order of the unsigned bytes of their keys and, of members with equal keys,
// only the last one told. Texts (keys too) are bytes, as a Document's texts
// are; they are seen only during the call.
class ValueEvents {
 public:
  virtual ~ValueEvents() = default;

  virtual void StartObject() = 0;
  // The key of the member whose value comes next.
  virtual void Key(std::string_view key) = 0;
  virtual void EndObject() = 0;

  virtual void StartArray() = 0;
  virtual void EndArray() = 0;

  virtual void String(std::string_view text) = 0;
  // Every number of a Document is a double.
  virtual void Number(double value) = 0;
  virtual void Bool(bool value) = 0;
  virtual void Null() = 0;
  // A Document's binary value: a list of bytes.
  virtual void Binary(std::span<const std::uint8_t> bytes) = 0;
};

// Tells one value to events. An error means the value could not be read
// whole: the events then stop where it arose, leaving the value unfinished.
using ValueEmitter = std::function<Status(ValueEvents& events)>;

// Tells value to events, maps in the order of their keys (as a Document
// keeps them). A discarded value is told as Null, as the JSON export writes
// it.
void EmitEvents(const Document& value, ValueEvents& events);

}  // namespace render
