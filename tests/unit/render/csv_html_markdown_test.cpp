/*
 * Checks the CSV, HTML and Markdown output of RenderDocuments, mostly for how each format escapes
 * text and marks empty or missing values and numeric columns. Every test goes through Render,
 * which passes a table style and turns colour on, so the expected texts also show that neither
 * leaves a trace in these formats.
 */
#include "render/csv_html_markdown.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/render_documents.h"

namespace render {
namespace {

using Docs = std::vector<Document>;
using Fields = std::vector<std::string>;

std::string Render(RenderMode mode, const Docs& docs, const Fields& fields,
                   TableStyle style = TableStyle::Default) {
  return RenderDocuments(docs, fields, mode, TableStyleSpecFor(style), RenderOptions{true, false});
}

// The documents built from value have no mac field, so every expected line ends in a comma and a
// dash.
struct CsvCase {
  const char* name;
  Document value;
  const char* expected;  // the data line for fields name, mac
};

class CsvCellTest : public ::testing::TestWithParam<CsvCase> {};

TEST_P(CsvCellTest, DataLine) {
  const Docs docs = {{{"name", GetParam().value}}};
  EXPECT_EQ(Render(RenderMode::Csv, docs, {"name", "mac"}),
            std::string("name,mac\n") + GetParam().expected);
}

// Inside quotes a comma or a quote gets a backslash in front, so a,b becomes "a\,b" and quotes are
// not doubled. A lone backslash triggers neither quoting nor escaping. An empty text leaves
// nothing before the comma, which keeps it apart from the dash of a missing field.
INSTANTIATE_TEST_SUITE_P(
    Cells, CsvCellTest,
    ::testing::Values(CsvCase{"Comma", "a,b", "\"a\\,b\",-"},
                      CsvCase{"Quote", "say \"hi\"", "\"say \\\"hi\\\"\",-"},
                      CsvCase{"BackslashOnly", "\\", "\\,-"},
                      CsvCase{"LineFeed", "l1\nl2", "\"l1\nl2\",-"}, CsvCase{"Empty", "", ",-"},
                      CsvCase{"HtmlCharactersUnchanged", "a<b & c", "a<b & c,-"},
                      CsvCase{"Number", 1e6, "1e+06,-"},
                      CsvCase{"MapWithSpaces", {{"k", "v"}}, "map[k:v],-"}),
    [](const auto& info) { return std::string(info.param.name); });

// Field names appear as given, not in upper case as in the box tables.
TEST(Csv, HeaderAndRowsWithoutStyleEffects) {
  const Docs docs = {{{"name", "nas"}, {"port", 22.0}}, {{"name", "tv"}, {"port", 8009.0}}};
  const char* expected =
      "name,port\n"
      "nas,22\n"
      "tv,8009";
  EXPECT_EQ(Render(RenderMode::Csv, docs, {"name", "port"}), expected);
  EXPECT_EQ(Render(RenderMode::Csv, docs, {"name", "port"}, TableStyle::ColorDark), expected);
}

TEST(Csv, NoDocumentsIsTheHeaderLine) {
  EXPECT_EQ(Render(RenderMode::Csv, {}, {"name", "mac"}), "name,mac");
}

// Empty text becomes a non-breaking space, while a missing field shows a dash. A line feed turns
// into a line-break tag, but the double space stays as it is. Only the numeric port column carries
// an align attribute, on its header as well as its cells.
TEST(Html, EscapingEmptyCellsLineBreaksAndAlignment) {
  const Docs docs = {
      {{"name", "a<b & 'c' \"d\" >"}, {"port", 1.0}},
      {{"name", ""}, {"port", 2.0}},
      {{"name", "x\ny  z"}, {"port", 3.0}},
      {{"port", 4.0}},
  };
  EXPECT_EQ(Render(RenderMode::Html, docs, {"name", "port"}),
            "<table class=\"lanscry-table\">\n"
            "  <thead>\n"
            "  <tr>\n"
            "    <th>name</th>\n"
            "    <th align=\"right\">port</th>\n"
            "  </tr>\n"
            "  </thead>\n"
            "  <tbody>\n"
            "  <tr>\n"
            "    <td>a&lt;b &amp; &#39;c&#39; &#34;d&#34; &gt;</td>\n"
            "    <td align=\"right\">1</td>\n"
            "  </tr>\n"
            "  <tr>\n"
            "    <td>&nbsp;</td>\n"
            "    <td align=\"right\">2</td>\n"
            "  </tr>\n"
            "  <tr>\n"
            "    <td>x<br/>y  z</td>\n"
            "    <td align=\"right\">3</td>\n"
            "  </tr>\n"
            "  <tr>\n"
            "    <td>-</td>\n"
            "    <td align=\"right\">4</td>\n"
            "  </tr>\n"
            "  </tbody>\n"
            "</table>");
}

// With no values there is nothing to make a column non-numeric, so even name is aligned right.
TEST(Html, NoDocumentsHasNoBodyAndEveryColumnIsNumeric) {
  const char* expected =
      "<table class=\"lanscry-table\">\n"
      "  <thead>\n"
      "  <tr>\n"
      "    <th align=\"right\">name</th>\n"
      "    <th align=\"right\">mac</th>\n"
      "  </tr>\n"
      "  </thead>\n"
      "</table>";
  EXPECT_EQ(Render(RenderMode::Html, {}, {"name", "mac"}), expected);
  // Same class and settings in every look.
  EXPECT_EQ(Render(RenderMode::Html, {}, {"name", "mac"}, TableStyle::Round), expected);
}

// A pipe would end the cell early, so it gets a backslash. The mixed column holds 1 and t, and
// that one text is enough to give it the plain marker instead of the right-aligned one.
TEST(Markdown, PipesLineFeedsEmptyCellsAndMarkers) {
  const Docs docs = {
      {{"name", "a|b"}, {"port", 1.0}, {"mixed", 1.0}},
      {{"name", "x\ny"}, {"port", 2.0}, {"mixed", "t"}},
      {{"name", ""}, {"port", 3.0}},
  };
  EXPECT_EQ(Render(RenderMode::Markdown, docs, {"name", "port", "mixed"}),
            "| name | port | mixed |\n"
            "| --- | ---:| --- |\n"
            "| a\\|b | 1 | 1 |\n"
            "| x<br/>y | 2 | t |\n"
            "|  | 3 | - |");
}

TEST(Markdown, NoDocumentsHasNumericMarkersOnly) {
  EXPECT_EQ(Render(RenderMode::Markdown, {}, {"name", "mac"}),
            "| name | mac |\n"
            "| ---:| ---:|");
}

// Angle brackets and ampersands pass through here, where the HTML output replaces them with
// entities.
TEST(Markdown, HtmlCharactersUnchanged) {
  EXPECT_EQ(Render(RenderMode::Markdown, {{{"v", "a<b & c"}}}, {"v"}),
            "| v |\n"
            "| --- |\n"
            "| a<b & c |");
}

}  // namespace
}  // namespace render
