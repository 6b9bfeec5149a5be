// The shared body of clients and devices: records of one collection of the
// database "ace", ordered by an address field, shown as a table of chosen
// columns (fixed_ip, name, hostname and mac unless --columns says
// otherwise).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/status.h"
#include "cmd/listing_flags.h"
#include "cmd/program.h"
#include "cmd/record_fields.h"
#include "db/bson_document.h"

namespace cmd {

struct Listing {
  std::string collection;               // in "ace"
  std::string orderBy;                  // the address field
  std::span<const RecordField> fields;  // which fields hold times and durations
};

// Retrieves the records the filter selects (and, with --site, that belong
// to that site, after one look-up of the sites; with --seen-within, that
// were last seen recently enough by this machine's clock), only the fields
// shown and the address field, sorts them stably by address, renders the
// table in the selected mode and look and writes it with one line feed.
// A site column shows each record's site as the controller names it, and
// a device's state shows in words, but in the JSON forms and with --raw.
// Nothing is written (and no file opened) when retrieval fails or --site
// names no single site.
Status RunListing(Program& program, const Listing& listing, const ListingOptions& options,
                  const db::BsonDocument& filter);

// Every one of the conditions that is not the empty document: the empty
// document when none is, that one alone, or {"$and": [...]} of them in
// their order.
db::BsonDocument AllOf(const std::vector<db::BsonDocument>& conditions);

// filter with one more condition, last_seen at or after since (seconds since
// 1970): {"last_seen": {"$gte": since}} alone when filter is empty, else
// {"$and": [filter, {"last_seen": {"$gte": since}}]}. since is a 64-bit
// integer, which the server compares with stored numbers of any kind.
db::BsonDocument WithLastSeenSince(const db::BsonDocument& filter, std::int64_t since);

}  // namespace cmd
