// The shared body of clients and devices: records of one collection of the
// database "ace", ordered by an address field, shown as the table of
// fixed_ip, name, hostname and mac.
#pragma once

#include <string>

#include "base/status.h"
#include "cmd/program.h"
#include "cmd/table_flags.h"
#include "db/bson_document.h"

namespace cmd {

struct Listing {
  std::string collection;  // in "ace"
  std::string orderBy;     // the address field
};

// Retrieves the records the filter selects (only the fields shown and the
// address field), sorts them stably by address,
// renders the table in the selected mode and look and writes it with one
// line feed. Nothing is written (and no file opened) when retrieval fails.
Status RunListing(Program& program, const Listing& listing, const TableOptions& table,
                  const db::BsonDocument& filter);

}  // namespace cmd
