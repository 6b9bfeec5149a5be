#include "cmd/commands.h"
#include "cmd/not_built.h"
#include "cmd/table_flags.h"

namespace cmd {

std::unique_ptr<cli::Command> NewDumpCommand(Program& program) {
  auto command = std::make_unique<cli::Command>("dump [flags] <database> <collection> [fields]",
                                                "Export collection to JSON or a table");
  command->AddFlag("table", "t", cli::BoolValue(&program.options.dumpTable), "Output as table");
  AddTableFlags(*command, program, program.options.dumpOutput);
  command->run = [&program](cli::Command&, const cli::Args& args) {
    if (args.size() < 2) return Status::Error("must specify database and collection");
    if (program.options.dumpTable && args.size() == 2) {
      return Status::Error("at least 1 field is required for table output");
    }
    return Status::Error("dump is not built yet");
  };
  return command;
}

}  // namespace cmd
