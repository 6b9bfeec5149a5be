// Whole box tables in every look, through RenderDocuments.
#include "render/box_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/render_documents.h"

namespace render {
namespace {

using Docs = std::vector<Document>;
using Fields = std::vector<std::string>;

// Returns the table as RenderDocuments gives it, with no line feed after the last line, so the
// expected texts end without one. Colour is off unless a test asks for it.
std::string Box(const Docs& docs, const Fields& fields, TableStyle style, bool color = false,
                bool eastAsian = false) {
  return RenderDocuments(docs, fields, RenderMode::Table, TableStyleSpecFor(style),
                         RenderOptions{color, eastAsian});
}

// nas and printer: a text column, a numeric column and a column with a
// missing field.
Docs Devices() {
  return {
      {{"name", "nas"}, {"port", 22.0}, {"note", "ok"}},
      {{"name", "printer"}, {"port", 9100.0}},
  };
}
// Sets the column order. The printer document has no note, which is why its last cell shows a
// dash.
const Fields kDeviceFields = {"name", "port", "note"};

struct LookCase {
  const char* name;
  TableStyle style;
  const char* expected;
};

class LookTest : public ::testing::TestWithParam<LookCase> {};

TEST_P(LookTest, WholeTable) {
  EXPECT_EQ(Box(Devices(), kDeviceFields, GetParam().style), GetParam().expected);
}

// A column is as wide as its longest text, plus a space on each side: printer has 7 characters, so
// the rule above it is 9 long. Round differs from Light only in its four corners. Without colour
// the two colour looks still keep the padding, so two spaces or more separate the texts of
// neighbouring columns.
INSTANTIATE_TEST_SUITE_P(
    Looks, LookTest,
    ::testing::Values(LookCase{"Default", TableStyle::Default,
                               "+---------+------+------+\n"
                               "| NAME    | PORT | NOTE |\n"
                               "+---------+------+------+\n"
                               "| nas     |   22 | ok   |\n"
                               "| printer | 9100 | -    |\n"
                               "+---------+------+------+"},
                      LookCase{"Bold", TableStyle::Bold,
                               "┏━━━━━━━━━┳━━━━━━┳━━━━━━┓\n"
                               "┃ NAME    ┃ PORT ┃ NOTE ┃\n"
                               "┣━━━━━━━━━╋━━━━━━╋━━━━━━┫\n"
                               "┃ nas     ┃   22 ┃ ok   ┃\n"
                               "┃ printer ┃ 9100 ┃ -    ┃\n"
                               "┗━━━━━━━━━┻━━━━━━┻━━━━━━┛"},
                      LookCase{"Double", TableStyle::Double,
                               "╔═════════╦══════╦══════╗\n"
                               "║ NAME    ║ PORT ║ NOTE ║\n"
                               "╠═════════╬══════╬══════╣\n"
                               "║ nas     ║   22 ║ ok   ║\n"
                               "║ printer ║ 9100 ║ -    ║\n"
                               "╚═════════╩══════╩══════╝"},
                      LookCase{"Light", TableStyle::Light,
                               "┌─────────┬──────┬──────┐\n"
                               "│ NAME    │ PORT │ NOTE │\n"
                               "├─────────┼──────┼──────┤\n"
                               "│ nas     │   22 │ ok   │\n"
                               "│ printer │ 9100 │ -    │\n"
                               "└─────────┴──────┴──────┘"},
                      LookCase{"Round", TableStyle::Round,
                               "╭─────────┬──────┬──────╮\n"
                               "│ NAME    │ PORT │ NOTE │\n"
                               "├─────────┼──────┼──────┤\n"
                               "│ nas     │   22 │ ok   │\n"
                               "│ printer │ 9100 │ -    │\n"
                               "╰─────────┴──────┴──────╯"},
                      // Colour output off: padded cells only, no frame, no rules.
                      LookCase{"ColorBrightWithoutColor", TableStyle::ColorBright,
                               " NAME     PORT  NOTE \n"
                               " nas        22  ok   \n"
                               " printer  9100  -    "},
                      LookCase{"ColorDarkWithoutColor", TableStyle::ColorDark,
                               " NAME     PORT  NOTE \n"
                               " nas        22  ok   \n"
                               " printer  9100  -    "}),
    [](const auto& info) { return std::string(info.param.name); });

// Three rows, the second spread over two lines: odd and even rows alternate
// and both lines of a row share its colour.
const Docs kColorDocs = {
    {{"name", "a"}, {"port", 1.0}},
    {{"name", "bb\nx"}, {"port", 22.0}},
    {{"name", "c"}, {"port", 3.0}},
};

// Each cell sets its colour before its padding and resets it after, so the line feed stays
// uncoloured. Rows alternate by document, not by printed line: both lines of the second use
// background 47, and the third goes back to 107. The blank cell below 22 is coloured as well, or
// the row would show a gap.
TEST(BoxTableColor, BrightLook) {
  EXPECT_EQ(Box(kColorDocs, {"name", "port"}, TableStyle::ColorBright, true),
            "\x1b[106;30m NAME \x1b[0m\x1b[106;30m PORT \x1b[0m\n"
            "\x1b[107;30m a    \x1b[0m\x1b[107;30m    1 \x1b[0m\n"
            "\x1b[47;30m bb   \x1b[0m\x1b[47;30m   22 \x1b[0m\n"
            "\x1b[47;30m x    \x1b[0m\x1b[47;30m      \x1b[0m\n"
            "\x1b[107;30m c    \x1b[0m\x1b[107;30m    3 \x1b[0m");
}

// Same layout as the bright look, but here the rows share background 40 and alternate in the text
// colour, 97 and 37, where the bright look alternates the background.
TEST(BoxTableColor, DarkLook) {
  EXPECT_EQ(Box(kColorDocs, {"name", "port"}, TableStyle::ColorDark, true),
            "\x1b[96;100m NAME \x1b[0m\x1b[96;100m PORT \x1b[0m\n"
            "\x1b[97;40m a    \x1b[0m\x1b[97;40m    1 \x1b[0m\n"
            "\x1b[37;40m bb   \x1b[0m\x1b[37;40m   22 \x1b[0m\n"
            "\x1b[37;40m x    \x1b[0m\x1b[37;40m      \x1b[0m\n"
            "\x1b[97;40m c    \x1b[0m\x1b[97;40m    3 \x1b[0m");
}

// A framed look must come out byte for byte the same with colour on, so no escape sequence may
// slip into its cells or borders.
TEST(BoxTableColor, FramedLooksIgnoreColorOutput) {
  EXPECT_EQ(Box(Devices(), kDeviceFields, TableStyle::Default, true),
            Box(Devices(), kDeviceFields, TableStyle::Default, false));
}

// A colour look has no rules, so only the header is left, without a line feed after it.
TEST(BoxTableColor, NoDocumentsIsOneHeaderLine) {
  EXPECT_EQ(Box({}, {"name"}, TableStyle::ColorBright, true), "\x1b[106;30m NAME \x1b[0m");
}

// Only hi! counts towards the width, 3 columns against the 4 of NAME, so one space fills the cell
// and another pads its edge. The text's own reset would also end the row's colour, so that colour
// is set again before the exclamation mark.
TEST(BoxTableColor, EscapeSequencesInTextDoNotCountAndKeepTheColour) {
  const Docs docs = {{{"name", "\x1b[1mhi\x1b[0m!"}}};
  EXPECT_EQ(Box(docs, {"name"}, TableStyle::ColorBright, true),
            "\x1b[106;30m NAME \x1b[0m\n"
            "\x1b[107;30m \x1b[1mhi\x1b[0m\x1b[107;30m!  \x1b[0m");
}

// In the last case, putting the colour back after both resets first gives colour, space, reset,
// colour, reset, colour, space, reset. The colour that is directly followed by a reset goes
// together with that reset, which leaves one reset between the two spaces. A segment with its own
// leading sequence still gets the closing reset, and an empty one appends nothing at all.
TEST(AppendColored, RulesForResetSequences) {
  const std::string color = "\x1b[1m";
  const auto colored = [&](std::string_view segment) {
    std::string out;
    AppendColored(out, segment, color);
    return out;
  };
  EXPECT_EQ(colored(" a "), "\x1b[1m a \x1b[0m");
  EXPECT_EQ(colored(""), "");
  // Colour put back after every reset inside.
  EXPECT_EQ(colored(" a\x1b[0mb "), "\x1b[1m a\x1b[0m\x1b[1mb \x1b[0m");
  // No colour in front of a segment that starts with its own sequence.
  EXPECT_EQ(colored("\x1b[4mu "), "\x1b[4mu \x1b[0m");
  // A colour directly followed by a reset is dropped.
  EXPECT_EQ(colored(" \x1b[0m\x1b[0m "), "\x1b[1m \x1b[0m\x1b[1m \x1b[0m");
}

// The documents here are not empty, so it is the missing columns alone that make the result empty,
// without even a frame or an HTML table element.
TEST(BoxTable, EmptyFieldListIsEmptyInEveryMode) {
  for (const RenderMode mode :
       {RenderMode::Table, RenderMode::Csv, RenderMode::Html, RenderMode::Markdown}) {
    EXPECT_EQ(RenderDocuments(Devices(), {}, mode, TableStyleSpecFor(TableStyle::Default), false),
              "");
  }
}

// The rule under the header and the closing rule are both drawn with nothing between them, and the
// header names alone set the widths.
TEST(BoxTable, NoDocumentsGivesFourLines) {
  EXPECT_EQ(Box({}, {"fixed_ip", "name", "hostname", "mac"}, TableStyle::Default),
            "+----------+------+----------+-----+\n"
            "| FIXED_IP | NAME | HOSTNAME | MAC |\n"
            "+----------+------+----------+-----+\n"
            "+----------+------+----------+-----+");
}

// The header follows the alignment of its column: with only numbers below, N moves to the right
// edge.
TEST(BoxTable, NumericColumnAlignsRightHeaderIncluded) {
  EXPECT_EQ(Box({{{"n", 10.0}}, {{"n", 5.0}}}, {"n"}, TableStyle::Default),
            "+----+\n"
            "|  N |\n"
            "+----+\n"
            "| 10 |\n"
            "|  5 |\n"
            "+----+");
}

// Alignment is decided for the whole column, so the single x moves the header to the left too,
// although the other value is a number.
TEST(BoxTable, OneTextMakesTheColumnLeftAligned) {
  EXPECT_EQ(Box({{{"n", 10.0}}, {{"n", "x"}}}, {"n"}, TableStyle::Default),
            "+----+\n"
            "| N  |\n"
            "+----+\n"
            "| 10 |\n"
            "| x  |\n"
            "+----+");
}

// A null value prints as <nil>, unlike an absent field, which prints a dash. It also keeps V from
// being numeric, so 0.25 stands at the left. Large numbers turn to exponent form, 1700000000 to
// 1.7e+09, while 1500 stays plain.
TEST(BoxTable, NullBooleansAndNumberForms) {
  const Docs docs = {
      {{"v", nullptr}, {"b", true}, {"n", 1700000000.0}},
      {{"v", 0.25}, {"b", false}, {"n", 1500.0}},
  };
  EXPECT_EQ(Box(docs, {"v", "b", "n"}, TableStyle::Default),
            "+-------+-------+---------+\n"
            "| V     | B     |       N |\n"
            "+-------+-------+---------+\n"
            "| <nil> | true  | 1.7e+09 |\n"
            "| 0.25  | false |    1500 |\n"
            "+-------+-------+---------+");
}

// A tab becomes four spaces wherever it stands, not a jump to the next tab stop, so a, tab, b
// takes 6 columns. The carriage return before a line feed leaves nothing in the cell.
TEST(BoxTable, TabsCarriageReturnsAndLineFeeds) {
  const Docs docs = {{{"name", "a\tb"}, {"note", "x\r\ny"}}};
  EXPECT_EQ(Box(docs, {"name", "note"}, TableStyle::Default),
            "+--------+------+\n"
            "| NAME   | NOTE |\n"
            "+--------+------+\n"
            "| a    b | x    |\n"
            "|        | y    |\n"
            "+--------+------+");
}

// The width is 13, from the second line alone, not the length of the whole text. The shorter id
// cell is filled with blanks on that line.
TEST(BoxTable, MultiLineCellWidthIsItsLongestLine) {
  const Docs docs = {{{"n", "short\na longer line"}, {"id", 7.0}}};
  EXPECT_EQ(Box(docs, {"n", "id"}, TableStyle::Light),
            "┌───────────────┬────┐\n"
            "│ N             │ ID │\n"
            "├───────────────┼────┤\n"
            "│ short         │  7 │\n"
            "│ a longer line │    │\n"
            "└───────────────┴────┘");
}

// The two characters take 4 columns, as many as NAME, so their cell needs no filling while abc
// gets one space. Counting bytes (6) or characters (2) would push the right border out of line.
TEST(BoxTable, WideCharactersTakeTwoColumns) {
  const Docs docs = {{{"name", "中文"}, {"id", 1.0}}, {{"name", "abc"}, {"id", 22.0}}};
  EXPECT_EQ(Box(docs, {"name", "id"}, TableStyle::Default),
            "+------+----+\n"
            "| NAME | ID |\n"
            "+------+----+\n"
            "| 中文 |  1 |\n"
            "| abc  | 22 |\n"
            "+------+----+");
}

// Only the last argument differs between the two calls. With it on, the sign counts as two
// columns, so the frame grows by one but the cell gets no extra space.
TEST(BoxTable, AmbiguousWidthFollowsEastAsianMode) {
  const Docs docs = {{{"s", "±"}}};
  EXPECT_EQ(Box(docs, {"s"}, TableStyle::Default, false, false),
            "+---+\n"
            "| S |\n"
            "+---+\n"
            "| ± |\n"
            "+---+");
  EXPECT_EQ(Box(docs, {"s"}, TableStyle::Default, false, true),
            "+----+\n"
            "| S  |\n"
            "+----+\n"
            "| ± |\n"
            "+----+");
}

// A field listed twice gives two columns rather than being merged, and a document that is not an
// object still takes a row, with every field treated as missing.
TEST(BoxTable, DuplicateFieldsAndNonObjectDocuments) {
  const Docs docs = {{{"name", "x"}}, Document(nullptr)};
  EXPECT_EQ(Box(docs, {"name", "name"}, TableStyle::Default),
            "+------+------+\n"
            "| NAME | NAME |\n"
            "+------+------+\n"
            "| x    | x    |\n"
            "| -    | -    |\n"
            "+------+------+");
}

// Turning the ß into SS would make the header 7 columns wide in a column measured at 6 and break
// the frame.
TEST(BoxTable, HeaderIsUpperCasedButMeasuredBefore) {
  // "ß" has no simple upper-case form and stays; "é" becomes "É".
  const Docs docs = {{{"straße", 1.0}, {"été", "x"}}};
  EXPECT_EQ(Box(docs, {"straße", "été"}, TableStyle::Default),
            "+--------+-----+\n"
            "| STRAßE | ÉTÉ |\n"
            "+--------+-----+\n"
            "|      1 | x   |\n"
            "+--------+-----+");
}

// The line feed is part of the field name: the value is found under that exact key, and the header
// takes two lines, each measured on its own.
TEST(BoxTable, MultiLineHeader) {
  EXPECT_EQ(Box({{{"a\nb", 1.0}}}, {"a\nb"}, TableStyle::Default),
            "+---+\n"
            "| A |\n"
            "| B |\n"
            "+---+\n"
            "| 1 |\n"
            "+---+");
}

}  // namespace
}  // namespace render
