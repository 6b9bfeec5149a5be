// Fuzzes the .env grammar: any text parses or fails without a crash, a hang
// or a leak, and what it yields keeps the loader's promises.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "config/dotenv.h"

namespace {

void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "dotenv: %s\n", what);
    std::abort();
  }
}

bool HasOverlongLine(std::string_view text) {
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    if (end - start > config::kMaxDotEnvLine) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Result<config::EnvPairs> parsed = config::ParseDotEnv(text);
  if (!parsed.ok()) return 0;
  // A line over the limit makes the whole file invalid.
  Check(!HasOverlongLine(text), "an over-long line was accepted");
  std::set<std::string> keys;
  for (const auto& [key, value] : parsed.value()) {
    Check(keys.insert(key).second, "a key appears twice");
    // Keys are trimmed and never hold a line feed: one line gives one pair.
    Check(key.find('\n') == std::string::npos, "a key spans lines");
    Check(key.empty() || (key.front() != ' ' && key.back() != ' '), "a key keeps blanks");
  }
  return 0;
}
