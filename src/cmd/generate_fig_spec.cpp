/*
 * Builds the command that writes a Fig spec for the whole command tree to its own output. The tree
 * is read from the root when the command runs, not when it is built, so commands registered after
 * this one are covered too.
 */
#include "cli/console.h"
#include "cli/fig_spec.h"
#include "cmd/commands.h"
#include "cmd/manual.h"

namespace cmd {

std::unique_ptr<cli::Command> NewGenerateFigSpecCommand(Program&) {
  auto command = std::make_unique<cli::Command>("generate-fig-spec", "Generate a fig spec");
  command->aliases = {"generateFigSpec", "genFigSpec"};
  command->manual = GenerateFigSpecManual();
  command->longDescription =
      "\n"
      "Fig is a tool for your command line that adds autocomplete.\n"
      "This command generates a TypeScript file with the skeleton\n"
      "Fig autocomplete spec for lanscry.\n";
  // --include-hidden; owned by the handler, which lives as long as the command.
  auto includeHidden = std::make_shared<bool>(false);
  command->AddFlag("include-hidden", "", cli::BoolValue(includeHidden.get()),
                   "Include hidden commands in generated Fig autocomplete spec");
  command->run = [includeHidden](cli::Command& self, const cli::Args&) {
    // Returning Out's result lets a failed write reach the caller.
    return self.Io().Out(cli::FigSpec(self.Root(), self.use, *includeHidden));
  };
  return command;
}

}  // namespace cmd
