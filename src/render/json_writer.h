// The JSON export of documents: one indented JSON array (two spaces a level)
// or JSON Lines (one compact document a line), members sorted by the UTF-8
// bytes of their keys, "<", ">", "&", U+2028 and U+2029 escaped, invalid
// UTF-8 replaced by U+FFFD.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "render/document.h"
#include "render/value_events.h"

namespace render {

// How the values of a result are laid out:
//   Array: one JSON array, each value on lines of its own indented two spaces
//     a level;
//   Lines: JSON Lines, each value compact (no white space) on one line that
//     ends in a line feed.
enum class JsonForm { Array, Lines };

// The documents as one JSON array, or "null" when there are none; empty maps
// and lists are written "{}" and "[]". No line feed at the end.
std::string WriteJson(const std::vector<Document>& documents);

// The JSON writers (this one, JsonRows, the Extended JSON writer) hand their
// text on in blocks of about this size: large enough to make the parts few,
// small enough that the space a block leaves unused does not count.
inline constexpr std::size_t kJsonBlockBytes = 1 << 20;

// The same text as WriteJson, built one document at a time and handed on in
// blocks of about a megabyte as it grows, for results of any size: each
// document can be dropped once added, and the text is never held whole.
class JsonArrayWriter {
 public:
  // Takes each block of the text in order; an error it returns is the
  // writer's.
  using Sink = std::function<Status(std::string_view block)>;

  // For a terminal, DEL, the C1 controls and the bidi controls inside texts
  // are written as "\uHHHH" escapes too, so that the terminal shows them
  // rather than acts on them; the value is the same.
  //
  // In the Array form the text is "null" when no document is added and ends
  // without a line feed; in the Lines form it is empty when no document is
  // added and every line, the last one too, ends in a line feed.
  explicit JsonArrayWriter(Sink sink, bool forTerminal = false, JsonForm form = JsonForm::Array);
  ~JsonArrayWriter();
  JsonArrayWriter(const JsonArrayWriter&) = delete;
  JsonArrayWriter& operator=(const JsonArrayWriter&) = delete;

  Status Add(const Document& document);

  // Adds the value that emit tells (value_events.h), written as the events
  // arrive: the same text as Add of the Document they stand for, without
  // the Document. The members of each map wait, as text, until the map
  // ends, then go in key order. When emit fails, nothing of its value is
  // kept and its error is returned.
  Status AddEvents(const ValueEmitter& emit);

  // Hands on the rest of the text. Call once, after the last Add or
  // AddEvents.
  Status Finish();

  std::size_t Count() const { return count_; }

 private:
  class Text;  // the block being filled, and how values are written to it

  // Hands the block on once it is full.
  Status Added();

  Sink sink_;
  JsonForm form_;
  std::unique_ptr<Text> text_;
  std::size_t count_ = 0;
};

// One table row as a JSON object: each column a member, in column order
// (repeated columns repeated), holding the value of the document's field of
// that name, or null when it has none. In the Array form the object is laid
// out as an element of the top-level array (its first line not indented,
// the rest two spaces a level from there); in the Lines form it is compact,
// with no line feed.
void AppendJsonRow(std::string& out, const std::vector<std::string>& columns,
                   const Document& document, JsonForm form, bool terminal = false);

// Appends one value in the same layout, its first line already indented by
// `depth` levels (nested lines are indented further); terminal as for
// JsonArrayWriter.
void AppendJson(std::string& out, const Document& value, std::size_t depth, bool terminal = false);

// Appends text as a JSON string with the export's escapes (quotes
// included); terminal as for JsonArrayWriter.
void AppendJsonString(std::string& out, std::string_view text, bool terminal = false);

// AppendJsonString for writers that put many strings: the scratch space is
// kept from one string to the next.
class JsonStringWriter {
 public:
  explicit JsonStringWriter(bool terminal = false);
  ~JsonStringWriter();
  JsonStringWriter(const JsonStringWriter&) = delete;
  JsonStringWriter& operator=(const JsonStringWriter&) = delete;

  void Append(std::string& out, std::string_view text);

 private:
  class Scratch;
  std::unique_ptr<Scratch> scratch_;
};

}  // namespace render
