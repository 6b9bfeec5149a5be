// Markdown reference pages: one page per available command, linked to its
// parent and children, written into a directory.
#pragma once

#include <string>

#include "base/status.h"
#include "cli/command.h"

namespace cli {

// Whether command gets a reference page of its own (and a link from its
// parent's): available, and not a help topic.
bool HasReferencePage(const Command& command);

// The page of one command: its help's texts and, where it has a manual, the
// manual's description, examples, flag values, sections and other pages.
// Gives the command its --help flag first, so every page lists it.
std::string MarkdownPage(Command& command);

// The page's file name: the command path with blanks as "_", then ".md".
std::string MarkdownFileName(const Command& command);

// Creates directory (and missing parents) and writes the pages of the tree
// under command into it, children before their parent. Stops at the first
// failure and returns it; pages already written stay.
Status WriteMarkdownTree(Command& command, const std::string& directory);

}  // namespace cli
