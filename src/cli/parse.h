// The flag parser: takes a command's flags out of its arguments and leaves
// the positional arguments, in order.
#pragma once

#include <vector>

#include "base/status.h"
#include "cli/command.h"
#include "cli/flag.h"

namespace cli {

// Sets the flags given in args and returns the positional arguments
// (everything after "--" included). Fails with the parser's message at the
// first bad argument; flags set before it keep their values.
Result<Args> ParseFlags(const std::vector<Flag*>& flags, const Args& args);

}  // namespace cli
