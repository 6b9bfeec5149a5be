/*
 * Checks the text that TreeList draws for nested items. Items are appended in reading order at a
 * current level, which Indent and UnIndent move, and Render then picks each bullet and connector
 * from the item's place among its siblings and the chosen style. Render returns the text and, if
 * an output is set, also sends it there with a line feed at the end.
 */
#include "render/tree_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

namespace render {
namespace {

// Builds the list that the database overview builds: items at the given
// levels, reached with Indent/UnIndent.
TreeList Build(const std::vector<std::pair<std::size_t, std::string>>& items, ListStyle style) {
  TreeList list;
  list.SetStyle(ListStyleSpecFor(style));
  // The first item must be at level 0, and a level may exceed the one before by one at most.
  // Indent does nothing without a new item at the current level, so a jump from 0 to 2 would keep
  // the first loop running forever.
  for (const auto& [level, text] : items) {
    while (list.CurrentLevel() < level) list.Indent();
    while (list.CurrentLevel() > level) list.UnIndent();
    list.Append(text);
  }
  return list;
}

// Address A, database D1 with C1 and C2, database D2 with C3.
const std::vector<std::pair<std::size_t, std::string>> kOverview = {
    {0, "A"}, {1, "D1"}, {2, "C1"}, {2, "C2"}, {1, "D2"}, {2, "C3"}};

TEST(TreeList, LightOverview) {
  // D1 has a sibling below it, so its children are drawn beside a vertical connector; D2 is the
  // last, so C3 has blanks there.
  EXPECT_EQ(Build(kOverview, ListStyle::Light).Render(),
            "── A\n"
            "   ├─ D1\n"
            "   │  ├─ C1\n"
            "   │  └─ C2\n"
            "   └─ D2\n"
            "      └─ C3");
}

TEST(TreeList, DefaultOverview) {
  EXPECT_EQ(Build(kOverview, ListStyle::Default).Render(),
            "* A\n"
            "  * D1\n"
            "    * C1\n"
            "    * C2\n"
            "  * D2\n"
            "    * C3");
}

TEST(TreeList, MarkdownOverview) {
  // The same shape as the default style, moved right by two spaces.
  EXPECT_EQ(Build(kOverview, ListStyle::Markdown).Render(),
            "  * A\n"
            "    * D1\n"
            "      * C1\n"
            "      * C2\n"
            "    * D2\n"
            "      * C3");
}

struct StyleCase {
  ListStyle style;
  const char* expected;
};

class ListStyleTest : public ::testing::TestWithParam<StyleCase> {};

// A with B (holding C) and D: the single, first, bottom bullets and a connector.
TEST_P(ListStyleTest, EveryRecord) {
  EXPECT_EQ(Build({{0, "A"}, {1, "B"}, {2, "C"}, {1, "D"}}, GetParam().style).Render(),
            GetParam().expected);
}

// Styles with one sign use it at every place and leave blanks for connectors. Rounded differs from
// Light here only in the bottom bullet.
INSTANTIATE_TEST_SUITE_P(
    Records, ListStyleTest,
    ::testing::Values(StyleCase{ListStyle::Default, "* A\n  * B\n    * C\n  * D"},
                      StyleCase{ListStyle::Circle, "● A\n  ● B\n    ● C\n  ● D"},
                      StyleCase{ListStyle::Flower, "✽ A\n  ✽ B\n    ✽ C\n  ✽ D"},
                      StyleCase{ListStyle::Square, "■ A\n  ■ B\n    ■ C\n  ■ D"},
                      StyleCase{ListStyle::Star, "★ A\n  ★ B\n    ★ C\n  ★ D"},
                      StyleCase{ListStyle::Triangle, "▶ A\n  ▶ B\n    ▶ C\n  ▶ D"},
                      StyleCase{ListStyle::Bold, "━━ A\n   ┣━ B\n   ┃  ┗━ C\n   ┗━ D"},
                      StyleCase{ListStyle::Double, "══ A\n   ╠═ B\n   ║  ╚═ C\n   ╚═ D"},
                      StyleCase{ListStyle::Light, "── A\n   ├─ B\n   │  └─ C\n   └─ D"},
                      StyleCase{ListStyle::Rounded, "── A\n   ├─ B\n   │  ╰─ C\n   ╰─ D"},
                      StyleCase{ListStyle::Markdown, "  * A\n    * B\n      * C\n    * D"}));

TEST(TreeList, TopAndBottomOfSeveralRoots) {
  // With several roots the first gets the top bullet and the last the bottom one; the single
  // bullet is for a lone root.
  EXPECT_EQ(Build({{0, "A"}, {0, "B"}, {0, "C"}}, ListStyle::Rounded).Render(), "╭─ A\n├─ B\n╰─ C");
}

TEST(TreeList, OneItemUsesTheSingleBullet) {
  EXPECT_EQ(Build({{0, "127.0.0.1"}}, ListStyle::Bold).Render(), "━━ 127.0.0.1");
}

TEST(TreeList, OneDatabaseWithoutCollectionsUsesTheBottomBullet) {
  // An only child is drawn as the last of its siblings, not with the single bullet.
  EXPECT_EQ(Build({{0, "A"}, {1, "ace"}}, ListStyle::Light).Render(), "── A\n   └─ ace");
}

TEST(TreeList, IndentRules) {
  TreeList list;
  list.Indent();  // empty list: no effect
  EXPECT_EQ(list.CurrentLevel(), 0u);
  list.Append("A");
  list.Indent();
  list.Indent();  // no item since the last Indent: no effect
  EXPECT_EQ(list.CurrentLevel(), 1u);
  list.Append("B");
  list.UnIndent();
  list.UnIndent();  // already at 0
  EXPECT_EQ(list.CurrentLevel(), 0u);
  list.Append("C");
  EXPECT_EQ(list.Render(), "* A\n  * B\n* C");
}

TEST(TreeList, LineFeedsInItems) {
  const std::vector<std::pair<std::size_t, std::string>> items = {
      {0, "A"}, {1, "b1\nb2"}, {1, "c1\nc2"}};
  // Further lines of an item align with its text. The connector runs on beside b2 because a
  // sibling follows, but not beside c2.
  EXPECT_EQ(Build(items, ListStyle::Light).Render(),
            "── A\n"
            "   ├─ b1\n"
            "   │  b2\n"
            "   └─ c1\n"
            "      c2");
  // Markdown keeps an item on one line and joins its parts with a break tag.
  EXPECT_EQ(Build(items, ListStyle::Markdown).Render(),
            "  * A\n"
            "    * b1<br/>b2\n"
            "    * c1<br/>c2");
}

TEST(TreeList, TabsAndCarriageReturnsAndValues) {
  TreeList list;
  list.Append("a\tb\r");
  list.Indent();
  list.AppendValue(Document(1.5e9));
  // A tab becomes four spaces and the carriage return is dropped. Both are done by the time the
  // item is stored, since nothing has been rendered yet.
  EXPECT_EQ(list.Items()[0].text, "a    b");
  // Numbers take the form of table cells, with an exponent from 1e6 on.
  EXPECT_EQ(list.Items()[1].text, "1.5e+09");
}

TEST(TreeList, OutputGetsOneLineFeedReturnedTextNone) {
  TreeList list;
  std::vector<std::string> written;
  list.SetOutput([&](std::string_view text) { written.emplace_back(text); });
  EXPECT_EQ(list.Render(), "");
  EXPECT_TRUE(written.empty());  // nothing written for an empty list
  list.Append("A");
  EXPECT_EQ(list.Render(), "* A");
  // The text and its line feed arrive in one call, not in two.
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0], "* A\n");
}

TEST(TreeList, OutputToFileDescriptor) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  TreeList list;
  list.SetOutput(fds[1]);
  list.Append("A");
  list.Indent();
  list.Append("B");
  // Nobody reads the pipe yet, which works because so short a text fits into its buffer.
  list.Render();
  // The write end is closed before reading, so that read reports the end instead of waiting if
  // nothing was written.
  close(fds[1]);
  char buffer[64];
  const ssize_t n = read(fds[0], buffer, sizeof buffer);
  close(fds[0]);
  // Must come before the cast below, which would turn a failed read's -1 into a huge length.
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(n)), "* A\n  * B\n");
}

}  // namespace
}  // namespace render
