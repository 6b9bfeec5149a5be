/*
 * Checks how flags and command names are laid out for help output, and how EnumOption turns names
 * into enum values and back. The table tests add flags to a Command and compare the whole text
 * FlagTable returns, so spacing and order count. The padding tests build sibling commands and ask
 * each for its column width.
 */
#include "cli/help.h"

#include <gtest/gtest.h>

#include "cli/enum_option.h"

namespace cli {
namespace {

// The order must match the EnumNames lists in the tests: Table is 0 and takes the first entry, Csv
// is 1 and takes the second.
enum class Mode : unsigned { Table, Csv };

TEST(FlagTable, AlignsUsageAndShowsNonZeroDefaults) {
  Command command("tool", "a tool");
  bool flag = false;
  std::string text = "now";
  Mode mode = Mode::Table;
  command.AddFlag("verbose", "v", BoolValue(&flag), "Say more");
  command.AddFlag("name", "", StringValue(&text), "Name to `who` greet\nsecond line");
  command.AddFlag(
      "mode", "m",
      std::make_unique<EnumOption<Mode>>(&mode, "string", EnumNames{{"table"}, {"csv"}}), "Mode");
  command.AddFlag("empty", "e", OwnStringValue(""), "Nothing by default");
  // Rows are sorted by name, not by order of adding. The widest left part, "  -e, --empty string",
  // is 20 columns, so with three spaces every usage text starts after column 23. The backquoted
  // word names the value, and the default follows the last usage line. An empty text and a false
  // bool show no default.
  EXPECT_EQ(FlagTable(command.LocalFlags()),
            "  -e, --empty string   Nothing by default\n"
            "  -m, --mode string    Mode (default \"table\")\n"
            "      --name who       Name to who greet\n"
            "                       second line (default \"now\")\n"
            "  -v, --verbose        Say more\n");
}

TEST(FlagTable, DefaultShownIsTheOneAtDefinition) {
  Command command("tool", "a tool");
  Mode mode = Mode::Table;
  Flag& flag = command.AddFlag(
      "mode", "m",
      std::make_unique<EnumOption<Mode>>(&mode, "string", EnumNames{{"table"}, {"csv"}}), "Mode");
  // Names match in any letter case. The change reaches mode, but the table keeps the default
  // recorded by AddFlag.
  ASSERT_TRUE(flag.value->Set("CSV").ok());
  EXPECT_EQ(mode, Mode::Csv);
  EXPECT_EQ(FlagTable({&flag}), "  -m, --mode string   Mode (default \"table\")\n");
}

TEST(FlagTable, SkipsHiddenFlags) {
  Command command("tool", "a tool");
  command.AddFlag("shown", "", BoolValue(nullptr), "Shown");
  // Longer than "shown", so the three spaces after --shown also prove that a hidden flag does not
  // widen the column.
  command.AddFlag("secret-option", "", BoolValue(nullptr), "Hidden").hidden = true;
  EXPECT_EQ(FlagTable(command.LocalFlags()), "      --shown   Shown\n");
}

TEST(EnumOption, RejectsUnknownNamesAndKeepsValue) {
  Mode mode = Mode::Csv;
  EnumOption<Mode> option(&mode, "string", EnumNames{{"table"}, {"csv", "comma"}});
  // The space is not trimmed, so the name is unknown. The message sorts the values by first name
  // and joins the names of one value with a slash.
  Status status = option.Set(" csv");
  EXPECT_EQ(status.message(), "must be 'csv'/'comma', 'table'");
  EXPECT_EQ(mode, Mode::Csv);
  ASSERT_TRUE(option.Set("TABLE").ok());
  EXPECT_EQ(option.Text(), "table");
  // A second name selects the same value, but Text gives back the first one.
  ASSERT_TRUE(option.Set("Comma").ok());
  EXPECT_EQ(option.Text(), "csv");
}

struct PaddingCase {
  std::vector<std::string> names;  // the children of one command
  size_t width;
};

class NamePaddingTest : public testing::TestWithParam<PaddingCase> {};

// Names are padded to the longest among the siblings, but to at least 11.
TEST_P(NamePaddingTest, LongestSiblingButAtLeastEleven) {
  Command root("tool", "a tool");
  std::vector<Command*> children;
  for (const std::string& name : GetParam().names) {
    children.push_back(&root.AddChild(std::make_unique<Command>(name, "about " + name)));
  }
  // Checked after all children are added, since a later sibling can widen the earlier ones.
  for (const Command* child : children) EXPECT_EQ(child->NamePadding(), GetParam().width);
}

// The width is the larger of 11 and the longest name: "ten-chars0" has 10 characters and gives 11,
// while "generate-fig-spec" has 17 and gives 17.
INSTANTIATE_TEST_SUITE_P(Widths, NamePaddingTest,
                         testing::Values(PaddingCase{{"a"}, 11},
                                         PaddingCase{{"ten-chars0", "b"}, 11},
                                         PaddingCase{{"eleven-char", "b"}, 11},
                                         PaddingCase{{"twelve-chars", "b"}, 12},
                                         PaddingCase{{"b", "generate-fig-spec"}, 17}));

TEST(NamePadding, HiddenSiblingsCount) {
  Command root("tool", "a tool");
  Command& shown = root.AddChild(std::make_unique<Command>("shown", "shown"));
  // Its 13 characters set the width of the visible sibling.
  root.AddChild(std::make_unique<Command>("hidden-twelve", "hidden")).hidden = true;
  EXPECT_EQ(shown.NamePadding(), 13u);
}

}  // namespace
}  // namespace cli
