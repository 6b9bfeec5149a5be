// The handler of a command whose work has not been built into this version.
#pragma once

#include <string>

#include "cli/command.h"

namespace cmd {

inline cli::Handler NotBuiltYet(std::string name) {
  return
      [name](cli::Command&, const cli::Args&) { return Status::Error(name + " is not built yet"); };
}

}  // namespace cmd
