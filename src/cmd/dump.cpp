#include "cmd/commands.h"
#include "cmd/output.h"
#include "cmd/table_flags.h"
#include "db/collection.h"
#include "db/find_documents.h"
#include "render/json_writer.h"
#include "render/render_documents.h"
#include "render/table_style.h"

namespace cmd {
namespace {

Status RunDump(Program& program, const cli::Args& args) {
  const Options& options = program.options;
  if (args.size() < 2) return Status::Error("must specify database and collection");
  if (options.dumpTable && args.size() == 2) {
    return Status::Error("at least 1 field is required for table output");
  }
  if (!program.mongoClient) return Status::Error("no database connection");
  db::Collection collection(*program.mongoClient, args[0], args[1]);
  Result<db::Documents> documents = db::AllDocuments(collection);
  if (!documents.ok()) return documents.status();
  std::string text;
  if (options.dumpTable) {
    std::vector<std::string> fields(args.begin() + 2, args.end());
    text = render::RenderDocuments(documents.value(), fields, options.renderMode,
                                   render::TableStyleSpecFor(options.tableStyle),
                                   render::ColorOutput());
  } else {
    text = render::WriteJson(documents.value());
  }
  text += '\n';
  return WriteResult(options.dumpOutput, text);
}

}  // namespace

std::unique_ptr<cli::Command> NewDumpCommand(Program& program) {
  auto command = std::make_unique<cli::Command>("dump [flags] <database> <collection> [fields]",
                                                "Export collection to JSON or a table");
  command->AddFlag("table", "t", cli::BoolValue(&program.options.dumpTable), "Output as table");
  AddTableFlags(*command, program, program.options.dumpOutput);
  command->run = [&program](cli::Command&, const cli::Args& args) {
    return RunDump(program, args);
  };
  return command;
}

}  // namespace cmd
