#include "cli/code_points.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace cli {
namespace {

using Visits = std::vector<std::pair<int32_t, int>>;  // code point, byte

Visits Walk(std::string_view text) {
  Visits visits;
  ForEachCodePoint(text, [&](int32_t cp, unsigned char byte) {
    visits.emplace_back(cp, byte);
    return true;
  });
  return visits;
}

// Code points at the ends of the UTF-8 lengths, and the bytes just past them,
// which are each reported on their own and stepped over by one byte.
TEST(ForEachCodePoint, ValidEndsAndInvalidBytesBesideThem) {
  EXPECT_EQ(Walk("\x7f"
                 "\xc2\x80"
                 "\xdf\xbf"
                 "\xef\xbf\xbf"
                 "\xf4\x8f\xbf\xbf"),
            (Visits{{0x7F, 0x7F}, {0x80, 0xC2}, {0x7FF, 0xDF}, {0xFFFF, 0xEF}, {0x10FFFF, 0xF4}}));
  EXPECT_EQ(Walk("\xc1\xbf"
                 "\xed\xa0\x80"
                 "\xf4\x90\x80\x80"),
            (Visits{{-1, 0xC1},
                    {-1, 0xBF},
                    {-1, 0xED},
                    {-1, 0xA0},
                    {-1, 0x80},
                    {-1, 0xF4},
                    {-1, 0x90},
                    {-1, 0x80},
                    {-1, 0x80}}));
  // A sequence cut short by the end of the text.
  EXPECT_EQ(Walk("a\xe0\xa0"), (Visits{{'a', 'a'}, {-1, 0xE0}, {-1, 0xA0}}));
}

TEST(ForEachCodePoint, StopsWhenToldTo) {
  Visits visits;
  ForEachCodePoint(
      "ab\xff"
      "c",
      [&](int32_t cp, unsigned char byte) {
        visits.emplace_back(cp, byte);
        return cp >= 0;
      });
  EXPECT_EQ(visits, (Visits{{'a', 'a'}, {'b', 'b'}, {-1, 0xFF}}));
}

}  // namespace
}  // namespace cli
