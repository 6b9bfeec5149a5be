#include "cmd/listing.h"

#include "cmd/table_result.h"

namespace cmd {

Status RunListing(Program& program, const Listing& listing, const TableOptions& table,
                  const db::BsonDocument& filter) {
  return RunTable(program, "ace", listing.collection, filter,
                  TableRequest{{"fixed_ip", "name", "hostname", "mac"}, listing.orderBy}, table);
}

}  // namespace cmd
