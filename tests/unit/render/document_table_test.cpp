/*
 * Turns documents into table cells and checks the exact text, sizes and column flags that result.
 * One group of cases sends single values through AppendCellText. The others build a DocumentTable,
 * which picks the named fields out of each document and is then asked for cells, widths and line
 * counts by row and column. The last test gives two tables the same rows, one of them keeping its
 * rows in a file, and compares their cells under a reversed order before writing the second one as
 * CSV.
 */
#include "render/document_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/render_documents.h"

namespace render {
namespace {

struct CellCase {
  // Becomes the end of the test's name, so it must be unique in the list and hold only letters,
  // digits and underscores.
  const char* name;
  // A braced list whose elements are all pairs starting with a string becomes a map, so the cases
  // spell out Document::array where a list is meant.
  Document value;
  const char* text;
};

class CellTextTest : public ::testing::TestWithParam<CellCase> {};

TEST_P(CellTextTest, Text) {
  std::string out;
  AppendCellText(out, GetParam().value);
  EXPECT_EQ(out, GetParam().text);
}

// Numbers print in the shortest form that reads back the same, with an exponent once they are
// large: 1234567 gives 1.234567e+06. Integers go through double first, so 9223372036854775807
// rounds to 2^63 and prints as 9.223372036854776e+18. Inside a list a tab still becomes four
// blanks and a carriage return is dropped.
INSTANTIATE_TEST_SUITE_P(
    Values, CellTextTest,
    ::testing::Values(
        CellCase{"Text", "plain text", "plain text"}, CellCase{"Null", nullptr, "<nil>"},
        CellCase{"True", true, "true"}, CellCase{"False", false, "false"},
        CellCase{"Number", 1234567.0, "1.234567e+06"},
        CellCase{"EmptyList", Document::array(), "[]"},
        CellCase{"EmptyMap", Document::object(), "map[]"},
        CellCase{"List", Document::array({"a", 1.0, true, nullptr, {{"k", "v"}}}),
                 "[a 1 true <nil> map[k:v]]"},
        CellCase{"MapSortedByBytes",
                 {{"b", 1.0}, {"a", Document::array()}, {"C", Document::object()}, {"_x", "y z"}},
                 "map[C:map[] _x:y z a:[] b:1]"},
        CellCase{
            "Date", {{"$date", "2024-01-02T03:04:05.12Z"}}, "map[$date:2024-01-02T03:04:05.12Z]"},
        CellCase{"ObjectId",
                 {{"$oid", "65a1b2c3d4e5f60718293a4b"}},
                 "map[$oid:65a1b2c3d4e5f60718293a4b]"},
        CellCase{"NestedTabsAndReturns", Document::array({"a\tb\r"}), "[a    b]"},
        CellCase{"IntegerKindsAsDoubles", Document::array({7, -3, 9223372036854775807LL}),
                 "[7 -3 9.223372036854776e+18]"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DocumentTable, CellsFlagsAndWidths) {
  const std::vector<Document> docs = {
      {{"name", "a\tb"}, {"port", 22.0}, {"note", nullptr}},
      {{"name", "x\r\nlonger"}, {"port", 9100.0}},
  };
  // The field "absent" is in neither document, and "note" is null in the first and missing in the
  // second, so null and missing can be told apart.
  const DocumentTable table(docs, {"name", "port", "note", "absent"}, false);
  ASSERT_EQ(table.ColumnCount(), 4u);
  ASSERT_EQ(table.RowCount(), 2u);
  EXPECT_EQ(table.HeaderCell(3).text, "absent");
  EXPECT_EQ(table.DataCell(0, 0).text, "a    b");
  // The carriage return goes and the line feed stays, which leaves a cell of two lines.
  EXPECT_EQ(table.DataCell(1, 0).text, "x\nlonger");
  EXPECT_EQ(table.DataCell(1, 0).lines, 2u);
  EXPECT_EQ(table.DataCell(0, 2).text, "<nil>");
  EXPECT_EQ(table.DataCell(1, 2).text, "-");
  EXPECT_EQ(table.DataCell(1, 1).text, "9100");
  EXPECT_FALSE(table.IsNumeric(0));
  EXPECT_TRUE(table.IsNumeric(1));
  EXPECT_FALSE(table.IsNumeric(2));  // null is not a number
  EXPECT_FALSE(table.IsNumeric(3));  // "-" is not a number
  // A width is that of the widest single line, not of the whole text: "a    b" is 1 + 4 + 1 = 6,
  // and "longer" is 6 as well.
  EXPECT_EQ(table.ColumnWidth(0), 6u);
  EXPECT_EQ(table.ColumnWidth(1), 4u);
  // Here "<nil>" with 5 characters is wider than the header "note" with 4; in the next column the
  // header is wider than "-".
  EXPECT_EQ(table.ColumnWidth(2), 5u);
  EXPECT_EQ(table.ColumnWidth(3), 6u);
  EXPECT_EQ(table.DataLineCount(0), 1u);
  // A row is as tall as its tallest cell, here the name with two lines.
  EXPECT_EQ(table.DataLineCount(1), 2u);
}

// A column stays numeric until some cell is not a number, so with no rows nothing rules it out.
TEST(DocumentTable, NoRowsMeansEveryColumnIsNumeric) {
  const DocumentTable table({}, {"a", "b"}, false);
  EXPECT_EQ(table.RowCount(), 0u);
  EXPECT_TRUE(table.IsNumeric(0));
  EXPECT_TRUE(table.IsNumeric(1));
}

}  // namespace
}  // namespace render

namespace render {
namespace {

// Rows kept in a temporary file read back the same, in any order.
TEST(DocumentTable, SpilledRowsReadBackTheSame) {
  std::vector<Document> docs;
  for (int i = 0; i < 3000; ++i) {
    docs.push_back({{"name", "client " + std::to_string(i)},
                    {"note", i % 7 == 0 ? "two\nlines" : "one line"},
                    {"n", static_cast<double>(i)}});
  }
  const std::vector<std::string> fields = {"name", "note", "n"};
  DocumentTable inMemory(fields, false);
  DocumentTable spilled(fields, false, false, 0);
  std::vector<std::uint32_t> reversed;
  for (const Document& d : docs) {
    ASSERT_TRUE(inMemory.AddRow(d).ok());
    ASSERT_TRUE(spilled.AddRow(d).ok());
    // Puts the index of the row just added in front, so three rows would give 2, 1, 0. The size is
    // read before the insertion and is therefore that index.
    reversed.insert(reversed.begin(), static_cast<std::uint32_t>(reversed.size()));
  }
  spilled.SetOrder(reversed);
  ASSERT_EQ(spilled.RowCount(), docs.size());
  EXPECT_EQ(spilled.ColumnWidth(0), inMemory.ColumnWidth(0));
  EXPECT_TRUE(spilled.IsNumeric(2));
  // The first two positions, then the last, then one in the middle, so the reads jump both
  // forwards and backwards.
  for (std::size_t row : {std::size_t{0}, std::size_t{1}, std::size_t{2999}, std::size_t{1500}}) {
    // SetOrder changed only the spilled table, so its position 0 is row 2999 of the other one, and
    // position 1500 is row 1499.
    const std::size_t original = docs.size() - 1 - row;
    for (std::size_t column = 0; column < fields.size(); ++column) {
      EXPECT_EQ(spilled.DataCell(row, column).text, inMemory.DataCell(original, column).text);
      EXPECT_EQ(spilled.DataCell(row, column).width, inMemory.DataCell(original, column).width);
    }
    EXPECT_EQ(spilled.DataLineCount(row), inMemory.DataLineCount(original));
  }
  std::string streamed;
  ASSERT_TRUE(WriteDocumentTable(spilled, RenderMode::Csv, TableStyleSpecFor(TableStyle::Default),
                                 false,
                                 [&streamed](std::string_view block) {
                                   streamed += block;
                                   return Status::Ok();
                                 })
                  .ok());
  // The header takes 12 characters and the first row 26, together 38. Row 2999 comes first because
  // the writer follows the order set above, and 2999 % 7 is 3, hence "one line".
  EXPECT_EQ(streamed.substr(0, 38), "name,note,n\nclient 2999,one line,2999\n");
  // Asked after the reads, because the cell comparisons above look at no status.
  EXPECT_TRUE(spilled.Error().ok());
}

}  // namespace
}  // namespace render
