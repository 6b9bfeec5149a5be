// Where Quote switches escapes: below a blank and at DEL "\xHH", up to
// U+FFFF "\uHHHH", beyond it "\UHHHHHHHH"; printable code points on either
// side of each switch stay as they are. Which code points are printable
// follows their Unicode general category (letters, marks, numbers,
// punctuation, symbols, and the ASCII blank).
#include <gtest/gtest.h>

#include <string>

#include "cli/quote.h"

namespace cli {
namespace {

struct QuoteCase {
  const char* name;
  std::string text;
  std::string quoted;
};

class QuoteEdges : public testing::TestWithParam<QuoteCase> {};

TEST_P(QuoteEdges, Escapes) {
  EXPECT_EQ(Quote(GetParam().text), GetParam().quoted);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, QuoteEdges,
    testing::Values(QuoteCase{"Nul", std::string("\0", 1), "\"\\x00\""},
                    QuoteCase{"LastControlBelowBlank", "\x1f", "\"\\x1f\""},
                    QuoteCase{"Blank", " ", "\" \""}, QuoteCase{"Tilde", "~", "\"~\""},
                    QuoteCase{"Del", "\x7f", "\"\\x7f\""},
                    QuoteCase{"FirstC1", "\xc2\x80", "\"\\u0080\""},
                    QuoteCase{"LastC1", "\xc2\x9f", "\"\\u009f\""},
                    QuoteCase{"FirstPrintableAfterC1", "\xc2\xa1", "\"\xc2\xa1\""},
                    // A format character (Cf) is not printable.
                    QuoteCase{"SoftHyphen", "\xc2\xad", "\"\\u00ad\""},
                    QuoteCase{"UnassignedBelowTheSwitch", "\xef\xbf\xbf", "\"\\uffff\""},
                    QuoteCase{"PrintableAboveTheSwitch", "\xf0\x90\x80\x80",
                              "\"\xf0\x90\x80\x80\""},
                    QuoteCase{"FormatAboveTheSwitch", "\xf3\xa0\x80\x81", "\"\\U000e0001\""},
                    QuoteCase{"LastCodePoint", "\xf4\x8f\xbf\xbf", "\"\\U0010ffff\""},
                    // Bytes that are not UTF-8, one escape each.
                    QuoteCase{"Surrogate", "\xed\xa0\x80", "\"\\xed\\xa0\\x80\""},
                    QuoteCase{"PastLastCodePoint", "\xf4\x90\x80\x80", "\"\\xf4\\x90\\x80\\x80\""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cli
