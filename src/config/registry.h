// The configuration registry: settings looked up by key from a bound
// command-line flag, a prefixed environment variable, or the flag's default.
//
// Keys are compared without regard to case. Resolution order for a key:
//   1. the bound flag, when it was given on the command line (even empty);
//   2. once InitEnv has run, the variable PREFIX_KEY (upper case) when it is
//      set and not empty;
//   3. the bound flag's current (default) value;
//   4. the empty text.
// The registry knows flags only through FlagBinding, not the cli module.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace config {

// How the registry sees a flag: whether the command line set it, and its text.
struct FlagBinding {
  std::function<bool()> changed;
  std::function<std::string()> value;
};

// Looks a variable up in the environment; nullopt when it is not set.
using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;

// The process environment.
std::optional<std::string> ProcessEnv(const std::string& name);

// Where a key's resolved text comes from.
enum class Source { kFlag, kEnvironment, kDotEnv, kDefault };

class Registry {
 public:
  explicit Registry(std::string prefix, EnvLookup env = ProcessEnv);

  // Binds key to a flag; a later binding of the same key replaces it.
  void Bind(std::string_view key, FlagBinding flag);

  // Loads ".env" from the working directory into the environment (its
  // failures are ignored: the file is applied whole or not at all), then
  // switches environment lookup on.
  void InitEnv();

  // Switches environment lookup on without reading any file.
  void AutomaticEnv() { automaticEnv_ = true; }

  // The resolved text of key; never fails.
  std::string GetString(std::string_view key) const;

  // Which source GetString takes key's text from: the flag, the environment
  // (kDotEnv when the variable was set by InitEnv's .env file), or neither.
  Source SourceOf(std::string_view key) const;

  // The environment variable that key is looked up in ("UDM_SSH_PASSWORD").
  std::string VariableName(std::string_view key) const;

 private:
  std::string prefix_;
  EnvLookup env_;
  bool automaticEnv_ = false;
  std::map<std::string, FlagBinding> bindings_;  // by lower-case key
  std::set<std::string> fromDotEnv_;             // variables the .env file set
};

}  // namespace config
