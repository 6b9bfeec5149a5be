// The JSON export of documents: one indented JSON array (two spaces a level),
// members sorted by the UTF-8 bytes of their keys, "<", ">", "&", U+2028 and
// U+2029 escaped, invalid UTF-8 replaced by U+FFFD.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "render/document.h"

namespace render {

// The documents as one JSON array, or "null" when there are none; empty maps
// and lists are written "{}" and "[]". No line feed at the end.
std::string WriteJson(const std::vector<Document>& documents);

// The same text as WriteJson, built one document at a time, for results too
// large to hold both as documents and as text: each document can be dropped
// once added, and the text grows in blocks that are never moved or copied,
// so memory stays close to the size of the text.
class JsonArrayWriter {
 public:
  // For a terminal, DEL, the C1 controls and the bidi controls inside texts
  // are written as "\uHHHH" escapes too, so that the terminal shows them
  // rather than acts on them; the value is the same.
  explicit JsonArrayWriter(bool forTerminal = false) : terminal_(forTerminal) {}

  void Add(const Document& document);

  // The whole text, as consecutive parts to be written in order; they point
  // into this writer, which must outlive them. Call once, after the last Add.
  std::vector<std::string_view> Finish();

 private:
  std::vector<std::string> blocks_;
  std::size_t count_ = 0;
  bool terminal_;
};

// Appends one value in the same layout, its first line already indented by
// `depth` levels (nested lines are indented further); terminal as for
// JsonArrayWriter.
void AppendJson(std::string& out, const Document& value, std::size_t depth,
                bool terminal = false);

}  // namespace render
