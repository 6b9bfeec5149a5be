// The .env loader: KEY=value lines from a file in the working directory,
// applied to the process environment without overriding what is there.
//
// Parsing is pure (text in, ordered key/value pairs out) so that the grammar
// can be tested and fuzzed apart from the environment.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/status.h"

namespace config {

using EnvPairs = std::vector<std::pair<std::string, std::string>>;

// Lines longer than this (without the line feed) make the whole file invalid.
inline constexpr size_t kMaxDotEnvLine = 65535;
// All substitutions of earlier values in one file may add at most this many
// bytes; a file that needs more is invalid.
inline constexpr size_t kMaxDotEnvExpansion = 1 << 20;

// Parses the text of a .env file. Keys keep the order of their first
// appearance; a later line with the same key replaces the value. Fails, and
// then nothing of the file counts, on a line over kMaxDotEnvLine bytes, a
// line with neither "=" nor ":", or substitutions beyond kMaxDotEnvExpansion.
Result<EnvPairs> ParseDotEnv(std::string_view text);

// Sets each pair as an environment variable unless a variable of that name
// already exists (an empty one included); returns the names it set.
std::vector<std::string> ApplyToEnvironment(const EnvPairs& pairs);

// Reads the file at path, parses it and applies it, returning the names it
// set; on any failure the environment is left as it was and the cause is
// returned.
Result<std::vector<std::string>> LoadDotEnv(const std::string& path);

}  // namespace config
