#include "cmd/device_completion.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

#include "cli/builtin_commands.h"
#include "cmd/connection.h"
#include "cmd/sites.h"
#include "db/catalog.h"
#include "db/client.h"
#include "keep/kept.h"

namespace cmd {
namespace {

using Clock = std::chrono::steady_clock;

// A client of the kept connection's database whose every wait ends within
// what is left of kCompletionLimit; null when no connection is kept or the
// time is up.
std::unique_ptr<db::Client> KeptClient(Program& program) {
  const auto deadline = Clock::now() + kCompletionLimit;
  Result<ssh::Login> login = DeviceLogin(program);
  if (!login.ok()) return nullptr;
  Result<std::optional<DeviceLink>> link =
      ReachDevice(program, login.value(), Reach::kKeptOnly, std::nullopt, kCompletionLimit);
  if (!link.ok() || !link.value()) return nullptr;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  if (left.count() <= 0) return nullptr;
  return link.value()->Client(left);
}

// The names the kept connection's database gives for args, or none.
std::vector<std::string> NamesFromDevice(Program& program, const cli::Args& args) {
  std::unique_ptr<db::Client> client = KeptClient(program);
  if (!client) return {};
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

// Whether a shell takes name as one word, as it is: no blank, quote, glob,
// operator or other character it reads, and nothing that would end a
// completion's line. Letters beyond ASCII are taken as they are.
bool OneShellWord(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x80 || std::isalnum(byte) != 0 ||
           std::string_view("-_.+@%,/").find(c) != std::string_view::npos;
  });
}

// The site's candidate for typed, if any: its name as shown when that fits,
// else its short name.
std::optional<std::string> SiteCandidate(const Site& site, const std::string& typed) {
  const std::string& shown = ShownName(site);
  if (OneShellWord(shown) && shown.starts_with(typed)) {
    return shown == site.name ? shown : shown + "\t" + site.name;
  }
  if (shown != site.name && OneShellWord(site.name) && site.name.starts_with(typed)) {
    return site.name + "\t" + shown;
  }
  return std::nullopt;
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

cli::Completions CompleteSiteFromDevice(Program& program, const std::string& typed) {
  // A site is never a file, whether the device answers or not.
  cli::Completions completions{{}, cli::kDirectiveNoFileComp};
  std::unique_ptr<db::Client> client = KeptClient(program);
  if (!client) return completions;
  std::unique_ptr<db::Database> database = db::ClientDatabase(std::move(client));
  Result<std::vector<Site>> sites = ReadSites(*database);
  if (!sites.ok()) return completions;
  for (const Site& site : sites.value()) {
    if (std::optional<std::string> candidate = SiteCandidate(site, typed)) {
      completions.candidates.push_back(std::move(*candidate));
    }
  }
  return completions;
}

}  // namespace cmd
