#include "cli/markdown_docs.h"
#include "cmd/commands.h"

namespace cmd {

std::unique_ptr<cli::Command> NewDocsCommand(Program& program) {
  auto command = std::make_unique<cli::Command>("docs", "Generate markdown documentation");
  command->hidden = true;
  command->AddFlag("output", "o", cli::StringValue(&program.options.docsOutput), "Output path");
  command->run = [&program](cli::Command& self, const cli::Args&) {
    return cli::WriteMarkdownTree(self.Root(), program.options.docsOutput);
  };
  return command;
}

}  // namespace cmd
