#include "render/width.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "base/utf8.h"

namespace render {
namespace {

struct CodePointRange {
  char32_t first;
  char32_t last;
};

#include "ambiguous_width_table.inc"
#include "wide_width_table.inc"

constexpr char kEscape = '\x1b';

template <std::size_t N>
bool InRanges(const CodePointRange (&ranges)[N], char32_t cp) {
  const auto* it =
      std::upper_bound(std::begin(ranges), std::end(ranges), cp,
                       [](char32_t c, const CodePointRange& r) { return c < r.first; });
  return it != std::begin(ranges) && cp <= (it - 1)->last;
}

// End of the escape sequence starting at pos (one past its 'm'), or pos when
// no 'm' follows, in which case ESC is an ordinary control character.
std::size_t EscapeSequenceEnd(std::string_view text, std::size_t pos) {
  const std::size_t m = text.find('m', pos + 1);
  return m == std::string_view::npos ? pos : m + 1;
}

bool StartsWithAny(const char* value, std::initializer_list<std::string_view> prefixes) {
  const std::string_view text(value);
  return std::any_of(prefixes.begin(), prefixes.end(),
                     [&](std::string_view p) { return text.substr(0, p.size()) == p; });
}

const char* NonEmptyEnv(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

}  // namespace

int CodePointWidth(char32_t cp, bool eastAsian) {
  if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0xAD) return 0;
  if (cp < 0x7F) return 1;
  const int width = utf8proc_charwidth(static_cast<utf8proc_int32_t>(cp));
  if (width != 1) return width;
  // utf8proc counts code points not yet assigned as one column, even where
  // the Unicode data gives their whole block two (the CJK blocks and planes).
  if (InRanges(kWideRanges, cp)) return 2;
  return eastAsian && InRanges(kAmbiguousRanges, cp) ? 2 : 1;
}

namespace {

// Width of text up to its first line feed (or its end when stopAtFeed is
// false); pos ends at that line feed or at the end.
std::size_t LineWidth(std::string_view text, std::size_t& pos, bool eastAsian, bool stopAtFeed) {
  std::size_t width = 0;
  while (pos < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[pos]);
    if (c >= 0x20 && c < 0x7F) {
      ++width;
      ++pos;
      continue;
    }
    if (c == '\n' && stopAtFeed) break;
    if (c == kEscape) {
      const std::size_t end = EscapeSequenceEnd(text, pos);
      if (end != pos) {
        pos = end;
        continue;
      }
    }
    const DecodedCodePoint decoded = DecodeUtf8(text, pos);
    if (decoded.size == 0) {
      ++width;
      ++pos;
      continue;
    }
    width += static_cast<std::size_t>(CodePointWidth(decoded.codePoint, eastAsian));
    pos += decoded.size;
  }
  return width;
}

}  // namespace

std::size_t DisplayWidth(std::string_view text, bool eastAsian) {
  std::size_t pos = 0;
  return LineWidth(text, pos, eastAsian, false);
}

TextExtent MeasureLines(std::string_view text, bool eastAsian) {
  TextExtent extent;
  std::size_t pos = 0;
  while (true) {
    extent.width = std::max(extent.width, LineWidth(text, pos, eastAsian, true));
    if (pos >= text.size()) break;
    ++extent.lines;
    ++pos;  // the line feed
  }
  return extent;
}

bool EastAsianModeFromEnvironment() {
  if (const char* forced = NonEmptyEnv("LANSCRY_EAST_ASIAN_WIDTH")) {
    return std::string_view(forced) == "1";
  }
  const char* locale = NonEmptyEnv("LC_ALL");
  if (locale == nullptr) locale = NonEmptyEnv("LC_CTYPE");
  if (locale == nullptr) locale = NonEmptyEnv("LANG");
  return locale != nullptr && StartsWithAny(locale, {"ja", "zh", "ko"});
}

bool EastAsianMode() {
  static const bool mode = EastAsianModeFromEnvironment();
  return mode;
}

void AppendUpperCase(std::string& out, std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char c = text[pos];
    if (c == kEscape) {
      const std::size_t end = EscapeSequenceEnd(text, pos);
      if (end != pos) {
        out.append(text, pos, end - pos);
        pos = end;
        continue;
      }
    }
    if (c >= 'a' && c <= 'z') {
      out.push_back(static_cast<char>(c - 'a' + 'A'));
      ++pos;
      continue;
    }
    const DecodedCodePoint decoded = DecodeUtf8(text, pos);
    if (decoded.size == 0) {
      out.push_back(c);
      ++pos;
      continue;
    }
    // U+00DF has no simple upper-case mapping; the library maps it to U+1E9E.
    const char32_t upper = decoded.codePoint == 0xDF
                               ? decoded.codePoint
                               : static_cast<char32_t>(utf8proc_toupper(
                                     static_cast<utf8proc_int32_t>(decoded.codePoint)));
    AppendUtf8(out, upper);
    pos += decoded.size;
  }
}

}  // namespace render
