#include "cli/markdown_docs.h"

#include <gtest/gtest.h>

namespace cli {
namespace {

// A command with everything a manual adds: more description, a flag's
// values, sections with a subsection and definitions, examples and another
// program's page.
struct ManualTree {
  Command root{"tool", "Tool for tests"};
  Command* paint = nullptr;
  std::string color = "red";

  ManualTree() {
    auto command = std::make_unique<Command>("paint", "Paint things");
    command->run = [](Command&, const Args&) { return Status::Ok(); };
    Flag& flag = command->AddFlag("color", "c", StringValue(&color), "Paint color");
    flag.values = {{{"red"}, "like blood"}, {{"grey", "gray"}, "like ash,\nor smoke"}};
    Manual& manual = command->manual;
    manual.description = "Paints what you name.\n\nOn anything:\n\n    tool paint wall\n";
    manual.sections = {
        {"Colour rules",
         {{"", "Colours mix.\n", {}},
          {"Mixing", "", {{{"red + blue"}, "purple"}}},
          {"", "Mixed colours stay.\n", {}}}},
        {"Nothing to say", {{"Empty", "\n", {}}}},
    };
    manual.examples = {{"Paint a wall:\n", "tool paint wall\ntool paint -c gray wall\n"}};
    manual.seeAlso = {"paint(5)"};
    paint = &root.AddChild(std::move(command));
  }
};

TEST(MarkdownPage, ManualSectionsValuesExamplesAndOtherPages) {
  ManualTree tree;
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
