// Command resolution: finds the command a command line names, before any
// flag is parsed, and the arguments left for it.
#pragma once

#include <string>

#include "base/status.h"
#include "cli/command.h"

namespace cli {

struct Resolution {
  Command* command = nullptr;  // the deepest command reached, also on failure
  Args args;                   // the arguments left for it
  Status error = Status::Ok();
};

// Walks down from root by the first word that is not a flag or a flag's
// value, matching names and aliases exactly. Fails only at a root that has
// children and is left with a word that names none of them.
Resolution Resolve(Command& root, const Args& args);

// The words of args that are neither flags nor flag values, using the flags
// the command knows.
Args StripFlags(const Command& command, const Args& args);

// Edit distance counting single-byte insertions, deletions and substitutions.
size_t LevenshteinDistance(std::string_view a, std::string_view b);

// Two line feeds, "Did you mean this?" and the available children close to
// word, or the empty text when there are none.
std::string SuggestionBlock(const Command& command, const std::string& word);

}  // namespace cli
