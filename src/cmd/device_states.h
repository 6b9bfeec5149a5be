// The states the controller gives its devices, stored as numbers in the
// field state of each device record: the words its own pages show for them,
// for the tables for people and CSV. The codes are those public
// descriptions of the controller's data agree on; past them they differ,
// so a number without words shows as "state N".
#pragma once

#include <optional>
#include <string>

#include "cli/manual.h"
#include "db/document.h"

namespace cmd {

// The words for a stored state: those of its code ("connected" for 1), or
// "state " and the number's cell text for any other number ("state 9",
// "state 1.5"). No value for anything but a number, which then shows as
// stored.
std::optional<std::string> DeviceStateWords(const db::Document& state);

// Each code and its words, in the order of the codes, for the manual.
cli::Definitions DeviceStateDefinitions();

}  // namespace cmd
