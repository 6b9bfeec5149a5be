// The JSON export of documents: one indented JSON array (two spaces a level),
// members sorted by the UTF-8 bytes of their keys, "<", ">", "&", U+2028 and
// U+2029 escaped, invalid UTF-8 replaced by U+FFFD.
#pragma once

#include <string>
#include <vector>

#include "render/document.h"

namespace render {

// The documents as one JSON array, or "null" when there are none; empty maps
// and lists are written "{}" and "[]". No line feed at the end.
std::string WriteJson(const std::vector<Document>& documents);

// Appends one value in the same layout, its first line already indented by
// `depth` levels (nested lines are indented further).
void AppendJson(std::string& out, const Document& value, std::size_t depth);

}  // namespace render
