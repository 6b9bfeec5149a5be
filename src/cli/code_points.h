// Walking a UTF-8 text code point by code point.
#pragma once

#include <utf8proc.h>

#include <string_view>

namespace cli {

// Calls visit(codePoint, byte) for each code point of text in order; for a
// byte that does not start valid UTF-8, codePoint is -1 and byte is that
// byte. Stops early when visit returns false.
template <class Visit>
void ForEachCodePoint(std::string_view text, Visit visit) {
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  const auto size = static_cast<utf8proc_ssize_t>(text.size());
  utf8proc_ssize_t pos = 0;
  while (pos < size) {
    utf8proc_int32_t cp;
    utf8proc_ssize_t n = utf8proc_iterate(bytes + pos, size - pos, &cp);
    if (n < 0) {
      cp = -1;
      n = 1;
    }
    if (!visit(cp, bytes[pos])) return;
    pos += n;
  }
}

}  // namespace cli
