/*
 * Renders the command of ManualTree as a Markdown page and compares the whole text, so a change in
 * section order, blank lines or fencing makes the test fail.
 */
#include "cli/markdown_docs.h"

#include <gtest/gtest.h>

#include "manual_tree.h"

namespace cli {
namespace {

TEST(MarkdownPage, ManualSectionsValuesExamplesAndOtherPages) {
  ManualTree tree;
  // The indented line of the description becomes a fenced block, and the line break in "like
  // ash,\nor smoke" turns into a blank so the value stays one list item. The section "Nothing to
  // say" holds only an empty line of text, so neither its heading nor "Empty" is printed. In SEE
  // ALSO the parent command comes first, as a link, and paint(5) follows as plain text.
  EXPECT_EQ(MarkdownPage(*tree.paint),
            "## tool paint\n"
            "\n"
            "Paint things\n"
            "\n"
            "```\n"
            "tool paint [flags]\n"
            "```\n"
            "\n"
            "### Description\n"
            "\n"
            "Paints what you name.\n"
            "\n"
            "On anything:\n"
            "\n"
            "```\n"
            "tool paint wall\n"
            "```\n"
            "\n"
            "### Examples\n"
            "\n"
            "Paint a wall:\n"
            "\n"
            "```\n"
            "tool paint wall\n"
            "tool paint -c gray wall\n"
            "```\n"
            "\n"
            "### Options\n"
            "\n"
            "```\n"
            "  -c, --color string   Paint color (default \"red\")\n"
            "  -h, --help           help for paint\n"
            "```\n"
            "\n"
            "#### Values of --color\n"
            "\n"
            "* `red`: like blood\n"
            "* `grey`, `gray`: like ash, or smoke\n"
            "\n"
            "### Colour rules\n"
            "\n"
            "Colours mix.\n"
            "\n"
            "#### Mixing\n"
            "\n"
            "* `red + blue`: purple\n"
            "\n"
            "Mixed colours stay.\n"
            "\n"
            "### SEE ALSO\n"
            "\n"
            "* [tool](tool.md)\t - Tool for tests\n"
            "* paint(5)\n"
            "\n");
}

}  // namespace
}  // namespace cli
