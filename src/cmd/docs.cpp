#include "cmd/commands.h"
#include "cmd/not_built.h"

namespace cmd {

std::unique_ptr<cli::Command> NewDocsCommand(Program& program) {
  auto command = std::make_unique<cli::Command>("docs", "Generate markdown documentation");
  command->hidden = true;
  command->AddFlag("output", "o", cli::StringValue(&program.options.docsOutput), "Output path");
  command->run = NotBuiltYet("docs");
  return command;
}

}  // namespace cmd
