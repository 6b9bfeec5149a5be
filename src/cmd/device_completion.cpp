#include "cmd/device_completion.h"

#include "cli/builtin_commands.h"
#include "cmd/connection.h"
#include "db/catalog.h"
#include "db/client.h"
#include "keep/kept.h"

namespace cmd {
namespace {

using Clock = std::chrono::steady_clock;

// The names the kept connection's database gives for args, or none.
std::vector<std::string> NamesFromDevice(Program& program, const cli::Args& args) {
  const auto deadline = Clock::now() + kCompletionLimit;
  Result<ssh::Login> login = DeviceLogin(program);
  if (!login.ok()) return {};
  Result<std::optional<DeviceLink>> link =
      ReachDevice(program, login.value(), Reach::kKeptOnly, std::nullopt, kCompletionLimit);
  if (!link.ok() || !link.value()) return {};
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  if (left.count() <= 0) return {};
  std::unique_ptr<db::Client> client = link.value()->Client(left);
  if (args.empty()) {
    Result<std::vector<db::DatabaseEntry>> databases = db::ListDatabases(*client);
    if (!databases.ok()) return {};
    std::vector<std::string> names;
    for (const db::DatabaseEntry& entry : databases.value()) names.push_back(entry.name);
    return names;
  }
  Result<std::vector<std::string>> collections = db::ListCollectionNames(*client, args[0]);
  return collections.ok() ? collections.value() : std::vector<std::string>();
}

}  // namespace

cli::Completions CompleteFromDevice(Program& program, const cli::Args& args,
                                    const std::string& word) {
  cli::Completions completions;
  if (args.size() > 1) return completions;
  std::vector<std::string> names = NamesFromDevice(program, args);
  if (names.empty()) return completions;
  for (const std::string& name : names) {
    if (name.starts_with(word)) completions.candidates.push_back(name);
  }
  // The device's own names: nothing else fits here, files least of all.
  completions.directive = cli::kDirectiveNoFileComp;
  return completions;
}

}  // namespace cmd
