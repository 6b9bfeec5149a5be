// The ends of every range the width of a code point depends on: the control
// ranges, and each range of East Asian Width properties A (ambiguous), W
// (wide) and F (fullwidth) as Unicode publishes them, checked against the
// published file itself rather than against the tables built from it.
#include <gtest/gtest.h>
#include <utf8proc.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "render/width.h"

namespace render {
namespace {

struct WidthEdgeCase {
  char32_t codePoint;
  int narrow;     // East Asian mode off
  int eastAsian;  // East Asian mode on
};

class CodePointWidthEdges : public testing::TestWithParam<WidthEdgeCase> {};

TEST_P(CodePointWidthEdges, Width) {
  const WidthEdgeCase& c = GetParam();
  EXPECT_EQ(CodePointWidth(c.codePoint, false), c.narrow);
  EXPECT_EQ(CodePointWidth(c.codePoint, true), c.eastAsian);
}

// From EastAsianWidth-15.0.0.txt and the zero-width rules for controls.
INSTANTIATE_TEST_SUITE_P(
    Ranges, CodePointWidthEdges,
    testing::Values(
        // C0 controls, DEL and C1 controls, and what borders them.
        WidthEdgeCase{0x00, 0, 0}, WidthEdgeCase{0x1F, 0, 0}, WidthEdgeCase{0x20, 1, 1},
        WidthEdgeCase{0x7E, 1, 1}, WidthEdgeCase{0x7F, 0, 0}, WidthEdgeCase{0x80, 0, 0},
        WidthEdgeCase{0x9F, 0, 0}, WidthEdgeCase{0xA0, 1, 1},
        // The first ambiguous entry, single entries and a two-entry range.
        WidthEdgeCase{0xA1, 1, 2}, WidthEdgeCase{0xA2, 1, 1}, WidthEdgeCase{0xA3, 1, 1},
        WidthEdgeCase{0xA4, 1, 2}, WidthEdgeCase{0xA5, 1, 1}, WidthEdgeCase{0xA6, 1, 1},
        WidthEdgeCase{0xA7, 1, 2}, WidthEdgeCase{0xA8, 1, 2}, WidthEdgeCase{0xA9, 1, 1},
        WidthEdgeCase{0xAC, 1, 1},
        // The soft hyphen is ambiguous but takes no column in either mode.
        WidthEdgeCase{0xAD, 0, 0}, WidthEdgeCase{0xAE, 1, 2}, WidthEdgeCase{0xAF, 1, 1},
        // Ambiguous combining marks stay zero.
        WidthEdgeCase{0x2FF, 1, 1}, WidthEdgeCase{0x300, 0, 0}, WidthEdgeCase{0x36F, 0, 0},
        WidthEdgeCase{0x370, 1, 1},
        // 2010 alone, then 2013..2016 after two that are not ambiguous.
        WidthEdgeCase{0x200F, 0, 0}, WidthEdgeCase{0x2010, 1, 2}, WidthEdgeCase{0x2011, 1, 1},
        WidthEdgeCase{0x2012, 1, 1}, WidthEdgeCase{0x2013, 1, 2}, WidthEdgeCase{0x2016, 1, 2},
        WidthEdgeCase{0x2017, 1, 1},
        // Private use: ambiguous, up to the wide compatibility ideographs.
        WidthEdgeCase{0xE000, 1, 2}, WidthEdgeCase{0xF8FF, 1, 2}, WidthEdgeCase{0xF900, 2, 2},
        // The two private-use planes; U+10FFFD ends the last range.
        WidthEdgeCase{0xEFFFF, 1, 1}, WidthEdgeCase{0xF0000, 1, 2}, WidthEdgeCase{0xFFFFD, 1, 2},
        WidthEdgeCase{0xFFFFE, 1, 1}, WidthEdgeCase{0x100000, 1, 2}, WidthEdgeCase{0x10FFFD, 1, 2},
        WidthEdgeCase{0x10FFFE, 1, 1}, WidthEdgeCase{0x10FFFF, 1, 1},
        // Wide blocks count two for code points not yet assigned too: the
        // reserved pair after the compatibility ideographs, the ends of
        // planes 2 and 3, and what follows them.
        WidthEdgeCase{0xFA6D, 2, 2}, WidthEdgeCase{0xFA6E, 2, 2}, WidthEdgeCase{0xFA6F, 2, 2},
        WidthEdgeCase{0x2A6E0, 2, 2}, WidthEdgeCase{0x2FFFD, 2, 2}, WidthEdgeCase{0x2FFFE, 1, 1},
        WidthEdgeCase{0x3134B, 2, 2}, WidthEdgeCase{0x3FFFD, 2, 2}, WidthEdgeCase{0x3FFFE, 1, 1},
        // Fullwidth forms, and the halfwidth ones after them.
        WidthEdgeCase{0xFF00, 1, 1}, WidthEdgeCase{0xFF01, 2, 2}, WidthEdgeCase{0xFF60, 2, 2},
        WidthEdgeCase{0xFF61, 1, 1}),
    [](const auto& info) {
      char name[16];
      std::snprintf(name, sizeof name, "U%04X", static_cast<unsigned>(info.param.codePoint));
      return std::string(name);
    });

// One line of EastAsianWidth.txt.
struct WidthEntry {
  char32_t first;
  char32_t last;
  std::string property;  // A, F, H, N, Na or W
};

// Debian's unicode-data package, the same file the build reads.
constexpr const char* kEastAsianWidthTxt = LANSCRY_EAST_ASIAN_WIDTH_TXT;

std::string Trim(const std::string& text) {
  const auto begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return "";
  return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

std::vector<WidthEntry> ReadEntries() {
  std::ifstream file(kEastAsianWidthTxt);
  std::vector<WidthEntry> entries;
  std::string line;
  while (std::getline(file, line)) {
    line = line.substr(0, line.find('#'));
    const auto semicolon = line.find(';');
    if (semicolon == std::string::npos) continue;
    const std::string range = Trim(line.substr(0, semicolon));
    const auto dots = range.find("..");
    const auto first = static_cast<char32_t>(std::stoul(range.substr(0, dots), nullptr, 16));
    const auto last = dots == std::string::npos
                          ? first
                          : static_cast<char32_t>(std::stoul(range.substr(dots + 2), nullptr, 16));
    entries.push_back({first, last, Trim(line.substr(semicolon + 1))});
  }
  return entries;
}

// The property the file gives cp; N (neutral) for code points it leaves out.
std::string PropertyOf(const std::vector<WidthEntry>& entries, char32_t cp) {
  for (const WidthEntry& entry : entries) {
    if (cp >= entry.first && cp <= entry.last) return entry.property;
  }
  return "N";
}

// The width rules written out: controls and the soft hyphen take none, and
// so does what Unicode gives no width (combining and other non-printing code
// points); wide and fullwidth code points take two, assigned or not, and
// so do ambiguous ones in East Asian mode; all others one.
int ExpectedWidth(const std::vector<WidthEntry>& entries, char32_t cp, bool eastAsian) {
  if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0xAD) return 0;
  if (utf8proc_charwidth(static_cast<utf8proc_int32_t>(cp)) == 0) return 0;
  const std::string property = PropertyOf(entries, cp);
  if (property == "W" || property == "F") return 2;
  return eastAsian && property == "A" ? 2 : 1;
}

TEST(PublishedWidths, EveryAmbiguousAndWideRangeEndAndItsNeighbours) {
  const std::vector<WidthEntry> entries = ReadEntries();
  ASSERT_GT(entries.size(), 1000u) << "no entries read from " << kEastAsianWidthTxt;
  int checked = 0;
  for (const WidthEntry& entry : entries) {
    if (entry.property != "A" && entry.property != "W" && entry.property != "F") continue;
    std::vector<char32_t> probes = {entry.first, entry.last};
    if (entry.first > 0) probes.push_back(entry.first - 1);
    if (entry.last < 0x10FFFF) probes.push_back(entry.last + 1);
    for (char32_t cp : probes) {
      if (cp >= 0xD800 && cp <= 0xDFFF) continue;  // surrogates are never text
      for (bool eastAsian : {false, true}) {
        EXPECT_EQ(CodePointWidth(cp, eastAsian), ExpectedWidth(entries, cp, eastAsian))
            << std::hex << "U+" << static_cast<unsigned>(cp)
            << (eastAsian ? " in East Asian mode" : "");
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 3000);
}

}  // namespace
}  // namespace render
