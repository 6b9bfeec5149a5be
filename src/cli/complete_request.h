// Answers to completion requests: which words may follow a partly typed
// command line, and what the shell should do with them.
#pragma once

#include <string>

#include "cli/command.h"

namespace cli {

struct CompletionAnswer {
  Completions completions;
  std::string error;  // empty unless the line could not be understood
};

// The candidates for the last of words given the words before it, worked
// out from the command tree under root. Sets flags of the command reached as
// the words before the cursor do, but runs nothing.
CompletionAnswer Complete(Command& root, const Args& words);

// The names of the directive's bits joined by ", ", for debug output.
std::string DirectiveText(unsigned directive);

}  // namespace cli
