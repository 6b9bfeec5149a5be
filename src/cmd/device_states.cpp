/*
 * Turns a stored state number into words by using it as an index into one table, which also
 * supplies the manual's list, so a change to the table reaches both.
 */
#include "cmd/device_states.h"

#include <array>
#include <cmath>
#include <string_view>

#include "render/document_table.h"

namespace cmd {
namespace {

// Indexed by the code.
constexpr std::array<std::string_view, 9> kStateWords = {
    "disconnected",       // 0
    "connected",          // 1
    "pending adoption",   // 2
    "firmware mismatch",  // 3
    "upgrading",          // 4
    "provisioning",       // 5
    "heartbeat missed",   // 6
    "adopting",           // 7
    "deleting",           // 8
};

}  // namespace

std::optional<std::string> DeviceStateWords(const db::Document& state) {
  if (!state.is_number()) return std::nullopt;
  const double number = state.get<double>();
  // A whole number stored as a double is the same code.
  if (number >= 0 && number < static_cast<double>(kStateWords.size()) &&
      std::floor(number) == number) {
    // The tests above keep the cast within the array: 4.0 gives "upgrading", while 9, -1 and 1.5
    // fall through to the "state N" form.
    return std::string(kStateWords[static_cast<std::size_t>(number)]);
  }
  std::string words = "state ";
  render::AppendCellText(words, state);
  return words;
}

cli::Definitions DeviceStateDefinitions() {
  cli::Definitions definitions;
  // The position in the array is the code, so the order of the entries matters.
  for (std::size_t code = 0; code < kStateWords.size(); ++code) {
    definitions.push_back({{std::to_string(code)}, std::string(kStateWords[code])});
  }
  return definitions;
}

}  // namespace cmd
