// The texts the command layer writes by itself: help, usage, the flag
// table, the version line.
#pragma once

#include <string>
#include <vector>

#include "cli/command.h"

namespace cli {

// The description followed by the usage text.
std::string HelpText(const Command& command);

// "Usage:" with the use lines, aliases, children, flags and the closing
// pointer to --help; ends with a line feed.
std::string UsageText(const Command& command);

// One line per visible flag, in the given order: the names and type word,
// padded so every usage text starts in the same column, then the usage and
// the default. Every line ends with a line feed.
std::string FlagTable(const std::vector<Flag*>& flags);

// Whether any of flags is not hidden (a flag section is shown only then).
bool AnyVisibleFlag(const std::vector<Flag*>& flags);

// The word naming a flag's value in the flag table: the `backquoted` word of
// its usage (usage is set to the usage without the backquotes) or a name for
// its type; empty for a boolean.
std::string FlagValueWord(const Flag& flag, std::string& usage);

// "<name> version <version>" and a line feed.
std::string VersionLine(const Command& command);

}  // namespace cli
