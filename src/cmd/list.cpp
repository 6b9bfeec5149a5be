#include <optional>

#include "cli/enum_option.h"
#include "cmd/commands.h"
#include "cmd/device_command.h"
#include "cmd/manual.h"
#include "cmd/output.h"
#include "cmd/progress.h"
#include "render/tree_list.h"

namespace cmd {
namespace {

// The root, then each database as "name:<size in decimal MB>MB" with its
// collections below it; the whole tree or an error, never part of it. For a
// terminal the names from the device are made inert.
Result<render::TreeList> BuildOverview(db::Database& database, const std::string& address,
                                       bool terminal) {
  render::TreeList tree;
  tree.SetInert(terminal);
  tree.Append(address);
  tree.Indent();
  Result<std::vector<db::DatabaseEntry>> databases = database.ListDatabases();
  if (!databases.ok()) return databases.status();
  std::vector<std::string> names;
  for (const db::DatabaseEntry& entry : databases.value()) names.push_back(entry.name);
  Result<std::vector<std::vector<std::string>>> collections =
      database.ListCollectionNamesOfEach(names);
  if (!collections.ok()) return collections.status();
  for (std::size_t i = 0; i < names.size(); ++i) {
    const db::DatabaseEntry& entry = databases.value()[i];
    tree.Append(entry.name + ":" + std::to_string(entry.sizeOnDisk / 1000000) + "MB");
    tree.Indent();
    for (const std::string& name : collections.value()[i]) tree.Append(name);
    tree.UnIndent();
  }
  return tree;
}

Status RunList(Program& program, render::ListStyle style) {
  if (!program.mongoClient) return Status::Error("no database connection");
  std::optional<Result<render::TreeList>> tree;
  {
    Progress waiting(!program.debug, "list of databases and collections");
    tree = BuildOverview(*program.mongoClient, program.registry.GetString("SSH_ADDRESS"),
                         GoesToTerminal("", program.standardOutput));
  }
  if (!tree->ok()) return tree->status();
  tree->value().SetStyle(render::ListStyleSpecFor(style));
  // Written as every data command writes (the tree's own output would drop
  // write errors); list has no --output, so this is standard output.
  std::string text = tree->value().Render();
  const std::string_view parts[] = {text, "\n"};
  return WriteResult("", parts, program.standardOutput);
}

}  // namespace

std::unique_ptr<cli::Command> NewListCommand(Program& program) {
  auto command = std::make_unique<cli::Command>("list", "List databases and their collections");
  command->manual = ListManual();
  // --style; owned by the handler, which lives as long as the command.
  auto style = std::make_shared<render::ListStyle>(render::ListStyle::Default);
  cli::Flag& styleFlag = command->AddFlag("style", "s",
                                          std::make_unique<cli::EnumOption<render::ListStyle>>(
                                              style.get(), "string", render::ListStyleNames()),
                                          "List style");
  styleFlag.values = ListStyleValues();
  command->run = [&program, style](cli::Command&, const cli::Args&) {
    return RunList(program, *style);
  };
  TalksToDevice(*command, program);
  return command;
}

}  // namespace cmd
