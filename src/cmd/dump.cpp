#include <memory>

#include "cli/enum_option.h"
#include "cmd/commands.h"
#include "cmd/device_command.h"
#include "cmd/device_completion.h"
#include "cmd/manual.h"
#include "cmd/output.h"
#include "cmd/progress.h"
#include "cmd/query_flags.h"
#include "cmd/table_flags.h"
#include "cmd/table_result.h"
#include "db/extended_json.h"
#include "render/json_writer.h"

namespace cmd {
namespace {

struct DumpOptions {
  bool table = false;                         // --table
  bool lines = false;                         // --lines
  std::optional<db::ExtendedJsonMode> ejson;  // --ejson
  TableOptions look;
  QueryOptions query;
};

// --ejson's value: a mode's name, in any case; unset by default, so that
// help shows no default.
class ExtendedJsonModeValue : public cli::FlagValue {
 public:
  explicit ExtendedJsonModeValue(std::optional<db::ExtendedJsonMode>* target) : target_(target) {}

  Status Set(std::string_view text) override {
    const int found = cli::FindEnumValue(db::ExtendedJsonModeNames(), text);
    if (found < 0) return Status::UsageError(cli::EnumChoicesMessage(db::ExtendedJsonModeNames()));
    *target_ = static_cast<db::ExtendedJsonMode>(found);
    return Status::Ok();
  }
  std::string Text() const override {
    if (!*target_) return "";
    return db::ExtendedJsonModeNames()[static_cast<size_t>(**target_)].front();
  }
  std::string TypeName() const override { return "string"; }

 private:
  std::optional<db::ExtendedJsonMode>* target_;
};

// One export: each document handed to the writer as it arrives (retrieve
// gets the callback that counts them for the progress line), then the
// writer's end and the line feed that ends an array (JSON Lines end in
// their own).
template <class Writer, class Retrieve>
Status Export(const Program& program, const std::string& database, const std::string& collection,
              Output& output, Writer& writer, bool lines, Retrieve retrieve) {
  Status retrieved = Status::Ok();
  {
    Progress progress = FindProgress(!program.debug, database, collection);
    retrieved = retrieve([&progress](std::size_t bytes) { progress.Arrived(bytes); });
  }
  if (!retrieved.ok()) return retrieved;
  if (Status s = writer.Finish(); !s.ok()) return s;
  if (!lines) {
    if (Status s = output.Append("\n"); !s.ok()) return s;
  }
  return output.Commit();
}

// The lossless export: each document's stored bytes straight to Extended
// JSON, its members in stored order and its types kept apart.
Status DumpExtendedJson(const Program& program, const DumpOptions& options,
                        const std::string& database, const std::string& collection) {
  const std::string& outputPath = options.look.output;
  Output output(outputPath, MemoryBudget(), SystemFileCalls(), program.standardOutput);
  db::ExtendedJsonWriter json([&output](std::string_view block) { return output.Append(block); },
                              *options.ejson, options.lines,
                              GoesToTerminal(outputPath, program.standardOutput));
  return Export(program, database, collection, output, json, options.lines, [&](auto arrived) {
    return program.mongoClient->ForEachStoredDocument(
        database, collection, QueryFor(options.query),
        [&json](const std::uint8_t* bytes, std::size_t size) { return json.Add(bytes, size); },
        arrived);
  });
}

// The JSON export needs each document only once, in retrieval order: it is
// turned into text as it arrives, straight from the events of its stored
// bytes (no Document is built), and the text goes to the output, which holds
// it in bounded memory until the whole result is in.
Status DumpJson(const Program& program, const DumpOptions& options, const std::string& database,
                const std::string& collection) {
  const std::string& outputPath = options.look.output;
  const render::JsonForm form = options.lines ? render::JsonForm::Lines : render::JsonForm::Array;
  Output output(outputPath, MemoryBudget(), SystemFileCalls(), program.standardOutput);
  render::JsonArrayWriter json([&output](std::string_view block) { return output.Append(block); },
                               GoesToTerminal(outputPath, program.standardOutput), form);
  return Export(program, database, collection, output, json, options.lines, [&](auto arrived) {
    return program.mongoClient->ForEachDocumentEvents(
        database, collection, QueryFor(options.query),
        [&json](const render::ValueEmitter& emit) { return json.AddEvents(emit); }, arrived);
  });
}

// Checked before the pre-run step connects: a mistyped command line is
// reported as such, whether or not the device can be reached.
Status CheckDumpArgs(const DumpOptions& options, const cli::Args& args) {
  if (args.size() < 2) return Status::UsageError("must specify database and collection");
  if (options.table && options.lines) {
    return Status::UsageError(
        "--lines is for JSON documents; table rows as JSON Lines: --render jsonl");
  }
  if (options.table && options.ejson) {
    return Status::UsageError("--ejson is for JSON documents, not tables");
  }
  if (options.table && !options.query.fields.empty()) {
    return Status::UsageError("--fields is for JSON documents; a table's fields are its columns");
  }
  // After the flags that do not go with a table: a table's columns given
  // the wrong way are told as such, not as missing.
  if (options.table && args.size() == 2) {
    return Status::UsageError("at least 1 field is required for table output");
  }
  return Status::Ok();
}

Status RunDump(Program& program, const DumpOptions& options, const cli::Args& args) {
  if (!program.mongoClient) return Status::Error("no database connection");
  if (options.ejson && !options.table) return DumpExtendedJson(program, options, args[0], args[1]);
  if (!options.table) return DumpJson(program, options, args[0], args[1]);
  std::vector<std::string> fields(args.begin() + 2, args.end());
  // The device sends only the columns (where they are plain field names).
  db::FindQuery query = QueryFor(options.query);
  query.projection = ColumnsProjection(fields);
  return RunTable(program, args[0], args[1], query, TableRequest{std::move(fields), std::nullopt},
                  options.look);
}

}  // namespace

std::unique_ptr<cli::Command> NewDumpCommand(Program& program) {
  auto command = std::make_unique<cli::Command>("dump [flags] <database> <collection> [fields]",
                                                "Export collection to JSON or a table");
  command->manual = DumpManual();
  // Owned by the handlers, which live as long as the command and its flags.
  auto options = std::make_shared<DumpOptions>();
  command->AddFlag("table", "t", cli::BoolValue(&options->table), "Output as table");
  command->AddFlag("lines", "", cli::BoolValue(&options->lines),
                   "Output JSON Lines: one compact document per line");
  cli::Flag& ejson =
      command->AddFlag("ejson", "", std::make_unique<ExtendedJsonModeValue>(&options->ejson),
                       "Output lossless Extended JSON: canonical or relaxed");
  ejson.values = ExtendedJsonModeValues();
  AddTableFlags(*command, options->look);
  AddQueryFlags(*command, options->query);
  command->validateArgs = [options](cli::Command&, const cli::Args& args) {
    return CheckDumpArgs(*options, args);
  };
  command->run = [&program, options](cli::Command&, const cli::Args& args) {
    return RunDump(program, *options, args);
  };
  command->completeArgs = [&program](cli::Command&, const cli::Args& args,
                                     const std::string& word) {
    return CompleteFromDevice(program, args, word);
  };
  TalksToDevice(*command, program);
  return command;
}

}  // namespace cmd
