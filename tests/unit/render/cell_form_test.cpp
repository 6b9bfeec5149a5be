#include "render/cell_form.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "../support/time_zone.h"
#include "render/document_table.h"

namespace render {
namespace {

// Every case runs in a zone an hour and a half ahead of UTC, so that a
// moment written in UTC, or with the wrong offset, shows.
class CellFormTest : public testing::Test {
 private:
  TimeZone zone_{"<+0130>-1:30"};
};

struct Case {
  Document value;
  CellForm form;
  const char* text;  // null: not of the form's kind, nothing appended
};

TEST_F(CellFormTest, ReadsWholeSecondsInRangeAndNothingElse) {
  const Case cases[] = {
      {1797547792.0, CellForm::LocalMinute, "2026-12-18 00:19"},
      {1797547792.0, CellForm::LocalIso, "2026-12-18T00:19:52+01:30"},
      {0.0, CellForm::LocalMinute, "1970-01-01 01:30"},
      {253402300799.0, CellForm::LocalIso, "10000-01-01T01:29:59+01:30"},
      {253402300800.0, CellForm::LocalMinute, nullptr},
      {-1.0, CellForm::LocalMinute, nullptr},
      {1797547792.5, CellForm::LocalMinute, nullptr},
      {"1797547792", CellForm::LocalMinute, nullptr},
      {{{"$date", "2026-12-17T22:49:52Z"}}, CellForm::LocalIso, nullptr},
      {nullptr, CellForm::LocalIso, nullptr},
      {true, CellForm::LocalMinute, nullptr},
      {Document::array({1.0}), CellForm::Duration, nullptr},
      {{{"$numberDouble", "NaN"}}, CellForm::Duration, nullptr},
      {273120.0, CellForm::Duration, "3d 3h 52m"},
      {0.0, CellForm::Duration, "0s"},
      {59.0, CellForm::Duration, "59s"},
      {9223372036854774784.0, CellForm::Duration, "106751991167300d 15h 13m"},
      {9223372036854775808.0, CellForm::Duration, nullptr},
      {-60.0, CellForm::Duration, nullptr},
      {90.5, CellForm::Duration, nullptr},
      {1797547792.0, CellForm::Stored, nullptr},
  };
  for (const Case& c : cases) {
    std::string out = "<";
    const bool read = AppendInForm(out, c.value, c.form);
    const std::string shown =
        c.value.dump() + " in form " + std::to_string(static_cast<int>(c.form));
    if (c.text == nullptr) {
      EXPECT_FALSE(read) << shown;
      EXPECT_EQ(out, "<") << shown;
    } else {
      EXPECT_TRUE(read) << shown;
      EXPECT_EQ(out, std::string("<") + c.text) << shown;
    }
  }
}

TEST_F(CellFormTest, TableColumnsInTheirFormsOthersAsStored) {
  const std::vector<Document> docs = {
      {{"name", "ap"}, {"last_seen", 1797547792.0}, {"uptime", 273120.0}},
      {{"name", "sw"}, {"last_seen", "yesterday"}, {"uptime", 45.0}},
      {{"name", "gw"}, {"uptime", 1e20}},
  };
  DocumentTable table({"name", "last_seen", "uptime", "also_seen"}, false);
  // Fewer forms than columns: the rest are Stored.
  table.SetCellForms({CellForm::LocalMinute, CellForm::LocalMinute, CellForm::Duration});
  for (const Document& doc : docs) ASSERT_TRUE(table.AddRow(doc).ok());
  EXPECT_EQ(table.DataCell(0, 0).text, "ap");  // a text in a time column stays
  EXPECT_EQ(table.DataCell(0, 1).text, "2026-12-18 00:19");
  EXPECT_EQ(table.DataCell(0, 2).text, "3d 3h 52m");
  EXPECT_EQ(table.DataCell(1, 1).text, "yesterday");
  EXPECT_EQ(table.DataCell(1, 2).text, "45s");
  EXPECT_EQ(table.DataCell(2, 1).text, "-");
  EXPECT_EQ(table.DataCell(2, 2).text, "1e+20");  // past the longest duration
  EXPECT_EQ(table.DataCell(2, 3).text, "-");
  // Widths are those of the texts shown.
  EXPECT_EQ(table.ColumnWidth(1), 16u);
  EXPECT_EQ(table.ColumnWidth(2), 9u);
  // Numeric as ever: every value a number.
  EXPECT_FALSE(table.IsNumeric(1));
  EXPECT_TRUE(table.IsNumeric(2));
}

}  // namespace
}  // namespace render
