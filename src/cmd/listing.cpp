#include "cmd/listing.h"

#include "cmd/table_result.h"
#include "db/collection.h"

namespace cmd {

Status RunListing(Program& program, const Listing& listing, const db::BsonDocument& filter) {
  if (!program.mongoClient) return Status::Error("no database connection");
  db::Collection collection(*program.mongoClient, "ace", listing.collection);
  return RunTable(
      program, collection, filter,
      TableRequest{{"fixed_ip", "name", "hostname", "mac"}, listing.orderBy, listing.outputPath});
}

}  // namespace cmd
