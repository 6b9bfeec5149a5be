/*
 * Checks that control characters in texts are replaced by visible escapes before they reach a
 * terminal. MakeInert is tested directly against tables of input and expected output, together
 * with NeedsInerting, which must agree with it. The last two tests go through RenderDocuments and
 * TreeList, where the replacement has to fit in with column widths, nested values and the handling
 * of tabs. They also show that the replacement is optional, since CSV meant for a pipe keeps its
 * bytes.
 */
#include "render/inert_text.h"

#include <gtest/gtest.h>

#include <string>

#include "render/render_documents.h"
#include "render/tree_list.h"

namespace render {
namespace {

struct InertCase {
  const char* name;
  // A std::string rather than a pointer, since some cases contain a zero byte, at which a C string
  // would end.
  std::string text;
  std::string shown;
};

class InertTable : public testing::TestWithParam<InertCase> {};

TEST_P(InertTable, ShowsControlsVisibly) {
  const InertCase& c = GetParam();
  EXPECT_EQ(MakeInert(c.text), c.shown);
  // The test must be exact in both directions: true whenever MakeInert would change the text, and
  // false for text it leaves alone, such as a colour sequence or a line feed.
  EXPECT_EQ(NeedsInerting(c.text), c.text != c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InertTable,
    testing::Values(
        InertCase{"plain", "nas-01 ä 日本", "nas-01 ä 日本"},
        InertCase{"clipboard", "\x1b]52;c;aGk=\x07", "\\x1b]52;c;aGk=\\x07"},
        InertCase{"clear_screen", "a\x1b[2Jb", "a\\x1b[2Jb"},
        InertCase{"title", "\x1b]0;pwned\x07", "\\x1b]0;pwned\\x07"},
        InertCase{"dcs", "\x1bPq#0\x1b\\", "\\x1bPq#0\\x1b\\"},
        InertCase{"report_cursor", "\x1b[6n", "\\x1b[6n"},
        // Colours stay: the table rules count them as taking no width.
        InertCase{"sgr", "\x1b[1;31mred\x1b[0m", "\x1b[1;31mred\x1b[0m"},
        InertCase{"sgr_colon", "\x1b[38:5:196mx", "\x1b[38:5:196mx"},
        InertCase{"sgr_unterminated", "\x1b[31", "\\x1b[31"},
        InertCase{"esc_at_end", "x\x1b", "x\\x1b"},
        InertCase{"c1_csi",
                  "\xc2\x9b"
                  "2J",
                  "\\u009b2J"},
        InertCase{"c1_osc",
                  "\xc2\x9d"
                  "0;t",
                  "\\u009d0;t"},
        InertCase{"c1_first_and_last",
                  "\xc2\x80"
                  "x"
                  "\xc2\x9f",
                  "\\u0080x\\u009f"},
        InertCase{"backspace_cr_del", "ab\b\rc\x7f", "ab\\x08\\x0dc\\x7f"},
        InertCase{"nul_and_tab", std::string("a\0b\tc", 5), "a\\x00b\\x09c"},
        InertCase{"line_feed_stays", "a\nb", "a\nb"},
        InertCase{"bidi_override",
                  "abc\xe2\x80\xae"
                  "fdp.exe",
                  "abc\\u202efdp.exe"},
        InertCase{"bidi_ends", "\xe2\x80\xaa\xe2\x81\xa9", "\\u202a\\u2069"},
        InertCase{"bidi_isolates", "\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8", "\\u2066\\u2067\\u2068"},
        // Neighbours of the ranges are ordinary text.
        InertCase{"neighbours", "\xc2\xa0\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa",
                  "\xc2\xa0\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa"},
        InertCase{"not_utf8", "a\xff\x9b\xc2", "a\\xff\\x9b\\xc2"}),
    [](const auto& info) { return std::string(info.param.name); });

// The first and last code point of each range shown visibly, and the one just
// outside each end, alone so that one wrong bound fails one case.
INSTANTIATE_TEST_SUITE_P(
    RangeEnds, InertTable,
    testing::Values(
        InertCase{"nul", std::string("\0", 1), "\\x00"},
        InertCase{"before_line_feed", "\x09", "\\x09"}, InertCase{"line_feed", "\n", "\n"},
        InertCase{"after_line_feed", "\x0b", "\\x0b"}, InertCase{"last_c0", "\x1f", "\\x1f"},
        InertCase{"space", " ", " "}, InertCase{"before_del", "~", "~"},
        InertCase{"del", "\x7f", "\\x7f"}, InertCase{"first_c1", "\xc2\x80", "\\u0080"},
        InertCase{"last_c1", "\xc2\x9f", "\\u009f"}, InertCase{"after_c1", "\xc2\xa0", "\xc2\xa0"},
        InertCase{"before_embeddings", "\xe2\x80\xa9", "\xe2\x80\xa9"},
        InertCase{"first_embedding", "\xe2\x80\xaa", "\\u202a"},
        InertCase{"last_override", "\xe2\x80\xae", "\\u202e"},
        InertCase{"after_overrides", "\xe2\x80\xaf", "\xe2\x80\xaf"},
        InertCase{"before_isolates", "\xe2\x81\xa5", "\xe2\x81\xa5"},
        InertCase{"first_isolate", "\xe2\x81\xa6", "\\u2066"},
        InertCase{"last_isolate", "\xe2\x81\xa9", "\\u2069"},
        InertCase{"after_isolates", "\xe2\x81\xaa", "\xe2\x81\xaa"},
        InertCase{"lowest_stray_byte", "\x80", "\\x80"},
        InertCase{"highest_stray_byte", "\xff", "\\xff"},
        // SGR parameters are the bytes 0x30 to 0x3B ("0" to ";").
        InertCase{"sgr_lowest_parameter", "\x1b[0m", "\x1b[0m"},
        InertCase{"sgr_highest_parameter", "\x1b[;m", "\x1b[;m"},
        InertCase{"below_sgr_parameters", "\x1b[/m", "\\x1b[/m"},
        InertCase{"above_sgr_parameters", "\x1b[<m", "\\x1b[<m"},
        InertCase{"sgr_empty", "\x1b[m", "\x1b[m"},
        InertCase{"not_sgr_final", "\x1b[1l", "\\x1b[1l"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InertTable, BoxTableStaysAlignedOnATerminal) {
  const std::vector<Document> docs = {
      {{"name", "\x1b[2Jx"}, {"mac", "m1"}},
      {{"name", "ok\xe2\x80\xae"}, {"mac", {{"k", "\xc2\x9b"}}}},
  };
  // The third option is true here and false in the CSV call below, which expects the controls
  // unchanged.
  const std::string table =
      RenderDocuments(docs, {"name", "mac"}, RenderMode::Table,
                      TableStyleSpecFor(TableStyle::Default), RenderOptions{false, false, true});
  EXPECT_EQ(table,
            "+----------+---------------+\n"
            "| NAME     | MAC           |\n"
            "+----------+---------------+\n"
            "| \\x1b[2Jx | m1            |\n"
            "| ok\\u202e | map[k:\\u009b] |\n"
            "+----------+---------------+");
  // A pipe gets the texts as they are.
  const std::string raw =
      RenderDocuments(docs, {"name"}, RenderMode::Csv, TableStyleSpecFor(TableStyle::Default),
                      RenderOptions{false, false, false});
  // The returned text has no line feed after the last row.
  EXPECT_EQ(raw, "name\n\x1b[2Jx\nok\xe2\x80\xae");
}

TEST(InertTable, TreeItemsOnATerminal) {
  TreeList tree;
  // Set before Append, because the check reads the text stored in the item.
  tree.SetInert(true);
  tree.Append("db\x1b]0;t\x07\tx\r");
  // The tab becomes four blanks and the carriage return disappears, although MakeInert alone would
  // show them as \x09 and \x0d. Tabs and returns therefore have to be dealt with before the
  // remaining controls are made visible.
  EXPECT_EQ(tree.Items().front().text, "db\\x1b]0;t\\x07    x");
}

}  // namespace
}  // namespace render
