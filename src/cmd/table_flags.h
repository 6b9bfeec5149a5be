// The flags that every table-printing command shares: --output, --style
// and --render, and the options they set.
#pragma once

#include <string>

#include "cli/command.h"
#include "render/selectors.h"

namespace cmd {

struct TableOptions {
  std::string output;  // --output: empty for standard output
  render::RenderMode renderMode = render::RenderMode::Table;
  render::TableStyle tableStyle = render::TableStyle::Default;
};

// Adds the three flags to command, bound to options, which must outlive it.
void AddTableFlags(cli::Command& command, TableOptions& options);

}  // namespace cmd
