/*
 * Resolves settings from bound flags and the environment, asking both anew at each lookup, so
 * nothing is cached. Bind stores the flag's accessors, InitEnv loads the .env file and turns
 * environment lookup on, and GetString and SourceOf then walk the same steps. Until lookup is on,
 * only flags count.
 */
#include "config/registry.h"

#include <cctype>
#include <cstdlib>
#include <utility>

#include "config/dotenv.h"

namespace config {
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  // The cast matters: tolower is undefined for negative values other than EOF, which a plain char
  // can hold.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::optional<std::string> ProcessEnv(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

Registry::Registry(std::string prefix, EnvLookup env)
    : prefix_(std::move(prefix)), env_(std::move(env)) {}

void Registry::Bind(std::string_view key, FlagBinding flag) {
  bindings_[Lower(key)] = std::move(flag);
}

void Registry::InitEnv() {
  Result<std::vector<std::string>> set = LoadDotEnv(".env");
  // The names set are remembered because, once applied, they look like any other environment
  // variable.
  if (set.ok()) fromDotEnv_.insert(set.value().begin(), set.value().end());
  AutomaticEnv();
}

std::string Registry::VariableName(std::string_view key) const {
  // With the prefix "udm", the key "ssh_address" gives UDM_SSH_ADDRESS.
  return Upper(prefix_.empty() ? std::string(key) : prefix_ + "_" + std::string(key));
}

std::string Registry::GetString(std::string_view key) const {
  auto binding = bindings_.find(Lower(key));
  bool bound = binding != bindings_.end();
  // The accessor itself is tested first, as calling an empty std::function throws.
  if (bound && binding->second.changed && binding->second.changed()) {
    return binding->second.value();
  }
  if (automaticEnv_) {
    std::optional<std::string> value = env_(VariableName(key));
    if (value && !value->empty()) return *value;
  }
  if (bound && binding->second.value) return binding->second.value();
  return std::string();
}

// Must test the sources in the same order as GetString, or it would name a source the text didn't
// come from.
Source Registry::SourceOf(std::string_view key) const {
  auto binding = bindings_.find(Lower(key));
  if (binding != bindings_.end() && binding->second.changed && binding->second.changed()) {
    return Source::kFlag;
  }
  if (automaticEnv_) {
    std::string name = VariableName(key);
    std::optional<std::string> value = env_(name);
    if (value && !value->empty()) {
      return fromDotEnv_.contains(name) ? Source::kDotEnv : Source::kEnvironment;
    }
  }
  return Source::kDefault;
}

}  // namespace config
