/*
 * Registers the output, style and render flags on a command, each writing through a pointer into
 * the caller's TableOptions, so the command reads the results there after parsing.
 */
#include "cmd/table_flags.h"

#include "cli/enum_option.h"
#include "cmd/manual.h"

namespace cmd {

void AddTableFlags(cli::Command& command, TableOptions& options) {
  command.AddFlag("output", "o", cli::StringValue(&options.output),
                  "Write to file instead of stdout");
  cli::Flag& styleFlag =
      command.AddFlag("style", "s",
                      std::make_unique<cli::EnumOption<render::TableStyle>>(
                          &options.tableStyle, "string", render::TableStyleNames()),
                      "Table style");
  // The option's names and the flag's listed values come from separate calls, so a new style must
  // appear in both.
  styleFlag.values = TableStyleValues();
  cli::Flag& renderFlag =
      command.AddFlag("render", "r",
                      std::make_unique<cli::EnumOption<render::RenderMode>>(
                          &options.renderMode, "string", render::RenderModeNames()),
                      "Output rendering mode");
  renderFlag.values = RenderModeValues();
}

}  // namespace cmd
