// ManualTree: a command tree whose one command carries everything a manual
// adds, shared by the man page and Markdown page tests.
#pragma once

#include <memory>
#include <string>

#include "cli/command.h"

namespace cli {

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

}  // namespace cli
