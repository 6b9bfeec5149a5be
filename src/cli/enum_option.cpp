/*
 * Looks up an option's text in lists of accepted names and words the message that shows the
 * choices; since only the given text is lowered, the names must be in lower case to match.
 */
#include "cli/enum_option.h"

#include <utf8proc.h>

#include "cli/code_points.h"

namespace cli {

std::string LowerCase(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  ForEachCodePoint(text, [&](int32_t cp, unsigned char byte) {
    if (cp < 0) {  // an invalid byte stays as it is
      out += static_cast<char>(byte);
      return true;
    }
    AppendUtf8(out, static_cast<char32_t>(utf8proc_tolower(cp)));
    return true;
  });
  return out;
}

std::string EnumChoicesMessage(const EnumNames& names) {
  std::vector<std::string> entries;
  for (const auto& value : names) {
    std::string entry;
    for (const auto& name : value) {
      if (!entry.empty()) entry += '/';
      entry += "'" + name + "'";
    }
    entries.push_back(entry);
  }
  // Sorted by text, not by value: {"b"}, {"a", "c"} gives "must be 'a'/'c', 'b'".
  std::sort(entries.begin(), entries.end());
  std::string message = "must be ";
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) message += ", ";
    message += entries[i];
  }
  return message;
}

int FindEnumValue(const EnumNames& names, std::string_view text) {
  std::string lowered = LowerCase(text);
  for (size_t value = 0; value < names.size(); ++value) {
    for (const auto& name : names[value]) {
      // The result is the position of the name's list, so synonyms share one value.
      if (name == lowered) return static_cast<int>(value);
    }
  }
  return -1;
}

}  // namespace cli
