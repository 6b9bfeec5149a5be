/*
 * Checks DecodeUtf8 and AppendUtf8 against byte strings written by hand. One table decodes at a
 * given position, where a size of 0 stands for refused bytes. The other encodes a code point and
 * then decodes the same hand-written bytes, so both functions are held to one mapping. Every table
 * row runs as a test of its own.
 */
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The edges of each UTF-8 length (RFC 3629, section 4): the first and last
// code point it encodes, the overlong form just below it, and the surrogates
// and the value just past U+10FFFF, which have no valid form.
struct DecodeCase {
  // Ends the test's name through the generator below the table, so it must be unique and made of
  // letters, digits or underscores.
  const char* name;
  std::string text;
  // A byte offset, not a count of characters: AtOffset starts at 1 to step over "a" and reads C3
  // A9 as U+00E9.
  std::size_t pos;
  char32_t codePoint;  // only when size is not 0
  std::size_t size;
};

class DecodeUtf8Table : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeUtf8Table, DecodesOrRefuses) {
  const DecodeCase& c = GetParam();
  const DecodedCodePoint decoded = DecodeUtf8(c.text, c.pos);
  EXPECT_EQ(decoded.size, c.size);
  // A refusal is judged by its size alone; codePoint is left unchecked, and the 0 in those rows is
  // filler.
  if (c.size != 0) {
    EXPECT_EQ(decoded.codePoint, c.codePoint);
  }
}

// Nul gives its length because a plain literal would end at the zero byte and leave an empty text.
// The refused overlong E0 9F BF would work out to 0x7FF, which already fits in two bytes as DF BF.
INSTANTIATE_TEST_SUITE_P(
    Edges, DecodeUtf8Table,
    testing::Values(DecodeCase{"Nul", std::string("\0", 1), 0, 0x00, 1},
                    DecodeCase{"LastOneByte", "\x7f", 0, 0x7F, 1},
                    DecodeCase{"LoneContinuationFirst", "\x80", 0, 0, 0},
                    DecodeCase{"LoneContinuationLast", "\xbf", 0, 0, 0},
                    DecodeCase{"OverlongLeadC0", "\xc0\x80", 0, 0, 0},
                    DecodeCase{"OverlongLeadC1", "\xc1\xbf", 0, 0, 0},
                    DecodeCase{"FirstTwoBytes", "\xc2\x80", 0, 0x80, 2},
                    DecodeCase{"LastTwoBytes", "\xdf\xbf", 0, 0x7FF, 2},
                    DecodeCase{"OverlongThreeBytes", "\xe0\x9f\xbf", 0, 0, 0},
                    DecodeCase{"FirstThreeBytes", "\xe0\xa0\x80", 0, 0x800, 3},
                    DecodeCase{"BeforeSurrogates", "\xed\x9f\xbf", 0, 0xD7FF, 3},
                    DecodeCase{"FirstSurrogate", "\xed\xa0\x80", 0, 0, 0},
                    DecodeCase{"LastSurrogate", "\xed\xbf\xbf", 0, 0, 0},
                    DecodeCase{"AfterSurrogates", "\xee\x80\x80", 0, 0xE000, 3},
                    DecodeCase{"LastThreeBytes", "\xef\xbf\xbf", 0, 0xFFFF, 3},
                    DecodeCase{"OverlongFourBytes", "\xf0\x8f\xbf\xbf", 0, 0, 0},
                    DecodeCase{"FirstFourBytes", "\xf0\x90\x80\x80", 0, 0x10000, 4},
                    DecodeCase{"LastCodePoint", "\xf4\x8f\xbf\xbf", 0, 0x10FFFF, 4},
                    DecodeCase{"PastLastCodePoint", "\xf4\x90\x80\x80", 0, 0, 0},
                    DecodeCase{"LeadF5", "\xf5\x80\x80\x80", 0, 0, 0},
                    DecodeCase{"LeadFF", "\xff", 0, 0, 0},
                    DecodeCase{"TruncatedTwo", "\xc2", 0, 0, 0},
                    DecodeCase{"TruncatedFour", "\xf0\x90\x80", 0, 0, 0},
                    DecodeCase{"ContinuationBelowRange", "\xc2\x7f", 0, 0, 0},
                    DecodeCase{"ContinuationAboveRange", "\xc2\xc0", 0, 0, 0},
                    DecodeCase{"AtOffset", "a\xc3\xa9", 1, 0xE9, 2},
                    DecodeCase{"TruncatedAtEnd", "ab\xe2\x82", 2, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The code point where each length starts or ends, encoded by hand.
struct EncodeCase {
  char32_t codePoint;
  std::string bytes;
};

class AppendUtf8Table : public testing::TestWithParam<EncodeCase> {};

TEST_P(AppendUtf8Table, EncodesAndDecodesBack) {
  const EncodeCase& c = GetParam();
  // Starts with text in it, so that overwriting the string instead of appending to it would fail.
  std::string out = "x";
  AppendUtf8(out, c.codePoint);
  EXPECT_EQ(out, "x" + c.bytes);
  // Decodes the expected bytes rather than out, so an encoding mistake cannot be hidden by a
  // matching decoding mistake.
  const DecodedCodePoint decoded = DecodeUtf8(c.bytes, 0);
  EXPECT_EQ(decoded.size, c.bytes.size());
  EXPECT_EQ(decoded.codePoint, c.codePoint);
}

// Neighbouring rows sit on both sides of a length change: 0x7FF fills the eleven payload bits of
// DF BF, and 0x800 is the first to need a third byte.
INSTANTIATE_TEST_SUITE_P(Edges, AppendUtf8Table,
                         testing::Values(EncodeCase{0x7F, "\x7f"}, EncodeCase{0x80, "\xc2\x80"},
                                         EncodeCase{0x7FF, "\xdf\xbf"},
                                         EncodeCase{0x800, "\xe0\xa0\x80"},
                                         EncodeCase{0xFFFF, "\xef\xbf\xbf"},
                                         EncodeCase{0x10000, "\xf0\x90\x80\x80"},
                                         EncodeCase{0x10FFFF, "\xf4\x8f\xbf\xbf"}));

}  // namespace
