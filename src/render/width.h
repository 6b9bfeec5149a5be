// Display width of terminal text: how many columns a UTF-8 text occupies,
// with colour escape sequences taking none, following Unicode East Asian
// Width. Also the simple upper-casing used for table headers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace render {

// Columns taken by one code point: 0 for controls (below U+0020 and U+007F to
// U+009F), the soft hyphen and combining or other non-printing code points;
// 2 for wide and fullwidth ones, and for ambiguous-width ones when eastAsian
// is set; 1 for the rest.
int CodePointWidth(char32_t codePoint, bool eastAsian);

// Sum of the widths of the code points of text. An escape sequence (ESC up to
// and including the next letter 'm') counts zero; a byte that does not start
// valid UTF-8 counts one.
std::size_t DisplayWidth(std::string_view text, bool eastAsian);

// The widest line of a text split at its line feeds, and how many lines.
struct TextExtent {
  std::size_t width = 0;
  std::size_t lines = 1;
};
TextExtent MeasureLines(std::string_view text, bool eastAsian);

// Whether East Asian mode is asked for by the environment right now:
// LANSCRY_EAST_ASIAN_WIDTH "1" turns it on and any other non-empty value off;
// unset or empty, it is on when the locale (LC_ALL, else LC_CTYPE, else LANG)
// names Japanese, Chinese or Korean.
bool EastAsianModeFromEnvironment();

// The East Asian mode of this run: EastAsianModeFromEnvironment() as it was at
// the first call, which the program makes at start-up. Constant afterwards.
bool EastAsianMode();

// Appends text to out with every code point outside escape sequences mapped to
// its simple Unicode upper-case form; invalid bytes are copied unchanged.
void AppendUpperCase(std::string& out, std::string_view text);

}  // namespace render
