// Manual pages in roff (man macros): one page per available command, the
// same texts as the Markdown reference pages, written into a directory.
#pragma once

#include <string>

#include "base/status.h"
#include "cli/command.h"

namespace cli {

// The section-1 page of one command: NAME, SYNOPSIS, DESCRIPTION, OPTIONS,
// OPTIONS INHERITED FROM PARENT COMMANDS, the sections of its manual,
// EXAMPLES and SEE ALSO, each only when it has something to say. The
// manual's description follows the help's, each flag's values are listed
// under it, one a line, and the manual's examples and other pages follow the
// help's. The footer carries the root's name and version. Gives the command
// its --help flag (and --version where it has a version text) first, so the
// page lists every flag the command accepts.
std::string ManPage(Command& command);

// The page's name: the command path with blanks as "-" ("tool-sub").
std::string ManName(const Command& command);

// The page's file name: its name and ".1".
std::string ManFileName(const Command& command);

// Creates directory (and missing parents) and writes the pages of the tree
// under command into it, children before their parent. Stops at the first
// failure and returns it; pages already written stay.
Status WriteManTree(Command& command, const std::string& directory);

}  // namespace cli
