#include "cmd/table_flags.h"

#include "cli/enum_option.h"

namespace cmd {

void AddTableFlags(cli::Command& command, TableOptions& options) {
  command.AddFlag("output", "o", cli::StringValue(&options.output),
                  "Write to file instead of stdout");
  command.AddFlag("style", "s",
                  std::make_unique<cli::EnumOption<render::TableStyle>>(
                      &options.tableStyle, "string", render::TableStyleNames()),
                  "Table style");
  command.AddFlag("render", "r",
                  std::make_unique<cli::EnumOption<render::RenderMode>>(
                      &options.renderMode, "string", render::RenderModeNames()),
                  "Output rendering mode");
}

}  // namespace cmd
