#include "cli/markdown_docs.h"
#include "cmd/commands.h"

namespace cmd {

std::unique_ptr<cli::Command> NewDocsCommand(Program&) {
  auto command = std::make_unique<cli::Command>("docs", "Generate markdown documentation");
  command->hidden = true;
  // --output; owned by the handler, which lives as long as the command.
  auto output = std::make_shared<std::string>("./docs");
  command->AddFlag("output", "o", cli::StringValue(output.get()), "Output path");
  command->run = [output](cli::Command& self, const cli::Args&) {
    return cli::WriteMarkdownTree(self.Root(), *output);
  };
  return command;
}

}  // namespace cmd
