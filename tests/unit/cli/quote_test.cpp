/*
 * Checks the three ways of quoting text for messages: Quote for strings, QuoteLetter for one
 * character and BackquoteList for a bracketed list of words. Expected texts are escaped twice,
 * once for C++ and once for the output.
 */
#include "cli/quote.h"

#include <gtest/gtest.h>

#include <string>

namespace cli {
namespace {

TEST(Quote, EscapesLikeAStringLiteral) {
  EXPECT_EQ(Quote("plain"), "\"plain\"");
  EXPECT_EQ(Quote("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(Quote("\t\n\r\x01\x7f"), "\"\\t\\n\\r\\x01\\x7f\"");
  EXPECT_EQ(Quote("caf\xc3\xa9 \xe6\x97\xa5"), "\"caf\xc3\xa9 \xe6\x97\xa5\"");
  EXPECT_EQ(Quote("\xff"), "\"\\xff\"");
  // The no-break space and the line separator are valid UTF-8 but not printable, so they are
  // escaped by code point; the stray byte above is escaped as a byte.
  EXPECT_EQ(Quote("\xc2\xa0|\xe2\x80\xa8"), "\"\\u00a0|\\u2028\"");
}

TEST(QuoteLetter, UsesSingleQuotes) {
  EXPECT_EQ(QuoteLetter('x'), "'x'");
  EXPECT_EQ(QuoteLetter('\''), "'\\''");
  // Only the enclosing kind of quote needs a backslash.
  EXPECT_EQ(QuoteLetter('"'), "'\"'");
}

// A word goes between backquotes unless it holds a backquote or a control
// character: C0, DEL or C1.
TEST(BackquoteList, ControlCharactersAtTheEndsOfTheirRanges) {
  struct Case {
    std::string word;
    std::string shown;
  };
  const Case cases[] = {
      {"a\x1f", "\"a\\x1f\""},
      {"a ", "`a `"},
      {"a~", "`a~`"},
      {"a\x7f", "\"a\\x7f\""},
      {"a\xc2\x80", "\"a\\u0080\""},
      {"a\xc2\x9f", "\"a\\u009f\""},
      {"a\xc2\xa0", "`a\xc2\xa0`"},
  };
  // U+00A0 stays raw in backquotes, though Quote would escape it.
  for (const Case& c : cases) EXPECT_EQ(BackquoteList({c.word}), "[" + c.shown + "]") << c.word;
}

TEST(BackquoteList, FallsBackToDoubleQuotes) {
  EXPECT_EQ(BackquoteList({}), "[]");
  EXPECT_EQ(BackquoteList({"nope"}), "[`nope`]");
  EXPECT_EQ(BackquoteList({"a b", "c`d", "e\nf", "tab\there"}),
            "[`a b` \"c`d\" \"e\\nf\" \"tab\\there\"]");
}

}  // namespace
}  // namespace cli
