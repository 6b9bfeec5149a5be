#include "cmd/commands.h"
#include "cmd/device_command.h"
#include "cmd/output.h"
#include "cmd/progress.h"
#include "cmd/table_flags.h"
#include "cmd/table_result.h"
#include "render/json_writer.h"

namespace cmd {
namespace {

// The JSON export needs each document only once, in retrieval order: it is
// turned into text as it arrives and dropped, and the text goes to the
// output, which holds it in bounded memory until the whole result is in.
Status DumpJson(const Program& program, const std::string& database,
                const std::string& collection) {
  const Options& options = program.options;
  const std::string& outputPath = options.dumpOutput;
  Output output(outputPath, MemoryBudget(), SystemFileCalls(), program.standardOutput);
  render::JsonArrayWriter json([&output](std::string_view block) { return output.Append(block); },
                               GoesToTerminal(outputPath, program.standardOutput));
  Status retrieved = Status::Ok();
  {
    Progress progress(!options.debug);
    retrieved = program.mongoClient->ForEachDocument(
        database, collection, db::BsonDocument(), [&json](db::Document&& d) { return json.Add(d); },
        [&progress](std::size_t bytes) { progress.Arrived(bytes); });
  }
  if (!retrieved.ok()) return retrieved;
  if (Status s = json.Finish(); !s.ok()) return s;
  if (Status s = output.Append("\n"); !s.ok()) return s;
  return output.Commit();
}

// Checked before the pre-run step connects: a mistyped command line is
// reported as such, whether or not the device can be reached.
Status CheckDumpArgs(const Options& options, const cli::Args& args) {
  if (args.size() < 2) return Status::UsageError("must specify database and collection");
  if (options.dumpTable && args.size() == 2) {
    return Status::UsageError("at least 1 field is required for table output");
  }
  return Status::Ok();
}

Status RunDump(Program& program, const cli::Args& args) {
  const Options& options = program.options;
  if (!program.mongoClient) return Status::Error("no database connection");
  if (!options.dumpTable) return DumpJson(program, args[0], args[1]);
  std::vector<std::string> fields(args.begin() + 2, args.end());
  return RunTable(program, args[0], args[1], db::BsonDocument(),
                  TableRequest{std::move(fields), std::nullopt, options.dumpOutput});
}

}  // namespace

std::unique_ptr<cli::Command> NewDumpCommand(Program& program) {
  auto command = std::make_unique<cli::Command>("dump [flags] <database> <collection> [fields]",
                                                "Export collection to JSON or a table");
  command->AddFlag("table", "t", cli::BoolValue(&program.options.dumpTable), "Output as table");
  AddTableFlags(*command, program, program.options.dumpOutput);
  command->validateArgs = [&program](cli::Command&, const cli::Args& args) {
    return CheckDumpArgs(program.options, args);
  };
  command->run = [&program](cli::Command&, const cli::Args& args) {
    return RunDump(program, args);
  };
  TalksToDevice(*command, program);
  return command;
}

}  // namespace cmd
