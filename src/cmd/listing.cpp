#include "cmd/listing.h"

#include "cmd/query_flags.h"
#include "cmd/table_result.h"

namespace cmd {

Status RunListing(Program& program, const Listing& listing, const TableOptions& table,
                  const db::BsonDocument& filter) {
  TableRequest request{{"fixed_ip", "name", "hostname", "mac"}, listing.orderBy};
  // The device sends only what the table shows and what orders it: a
  // client record holds a kilobyte or more, of which these fields are a
  // tenth, and over a slow link the rest is most of the wait.
  std::vector<std::string> wanted = request.fields;
  wanted.push_back(listing.orderBy);
  db::FindQuery query;
  query.filter = filter.Copy();
  query.projection = FieldsProjection(wanted);
  return RunTable(program, "ace", listing.collection, query, request, table);
}

}  // namespace cmd
