// The completion spec of the Fig terminal tool: a TypeScript module that
// describes the command tree, its flags and their values.
#pragma once

#include <string>

#include "cli/command.h"

namespace cli {

// The whole module text for the tree under root, ending with a line feed.
// The command whose use line is specCommandUse (the generator itself) and
// the help command are left out; hidden commands only when includeHidden.
std::string FigSpec(const Command& root, const std::string& specCommandUse, bool includeHidden);

}  // namespace cli
