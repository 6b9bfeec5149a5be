// The flags of clients and devices beyond those of every table: --columns
// (the columns in the order given, instead of the default four or, for a
// list that starts with "+", after them), --seen-within (only records last
// seen that recently), --site (only the records of one site) and --raw
// (times, durations and states as stored).
#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command.h"
#include "cmd/program.h"
#include "cmd/record_fields.h"
#include "cmd/table_flags.h"

namespace cmd {

// The default columns of both listings.
const std::vector<std::string>& ListingColumns();

struct ListingOptions {
  std::vector<std::string> columns = ListingColumns();  // --columns
  std::optional<std::chrono::seconds> seenWithin;       // --seen-within
  std::string site;                                     // --site: empty for every site
  bool raw = false;                                     // --raw
  TableOptions table;
};

// Adds the four flags and the table flags to command, bound to options,
// which must outlive it. fields are the record's known fields, listed in
// help and offered by completion; records names them in help ("clients").
// --site completes from the device through program's kept connection
// (device_completion.h). A value that cannot be read fails the command
// line, before any connection.
void AddListingFlags(cli::Command& command, ListingOptions& options,
                     std::span<const RecordField> fields, std::string_view records,
                     Program& program);

}  // namespace cmd
