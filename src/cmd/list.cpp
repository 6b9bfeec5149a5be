#include "cli/enum_option.h"
#include "cmd/commands.h"
#include "cmd/not_built.h"

namespace cmd {

std::unique_ptr<cli::Command> NewListCommand(Program& program) {
  auto command =
      std::make_unique<cli::Command>("list", "List databases and their collections");
  command->AddFlag("style", "s",
                   std::make_unique<cli::EnumOption<render::ListStyle>>(
                       &program.options.listStyle, "string", render::ListStyleNames()),
                   "List style");
  command->run = NotBuiltYet("list");
  return command;
}

}  // namespace cmd
