// Walking a UTF-8 text code point by code point.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/utf8.h"

namespace cli {

// Calls visit(codePoint, byte) for each code point of text in order; for a
// byte that does not start valid UTF-8, codePoint is -1 and byte is that
// byte. Stops early when visit returns false.
template <class Visit>
void ForEachCodePoint(std::string_view text, Visit visit) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    DecodedCodePoint decoded = DecodeUtf8(text, pos);
    int32_t cp = decoded.size == 0 ? -1 : static_cast<int32_t>(decoded.codePoint);
    if (!visit(cp, static_cast<unsigned char>(text[pos]))) return;
    pos += decoded.size == 0 ? 1 : decoded.size;
  }
}

}  // namespace cli
