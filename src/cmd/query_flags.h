// The flags that shape the find the device runs for dump: --filter, --sort,
// --limit, --skip and --fields, and the projections that ask the device for
// only the fields a table shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/command.h"
#include "db/bson_document.h"
#include "db/find_query.h"

namespace cmd {

struct QueryOptions {
  std::optional<db::BsonDocument> filter;  // --filter
  std::optional<db::BsonDocument> sort;    // --sort
  std::uint64_t limit = 0;                 // --limit: 0 for all
  std::uint64_t skip = 0;                  // --skip
  std::vector<std::string> fields;         // --fields: empty for whole documents
};

// Adds the five flags to command, bound to options, which must outlive it.
// A value that cannot be read fails the command line, before any connection.
void AddQueryFlags(cli::Command& command, QueryOptions& options);

// The find the options ask for; the projection is that of --fields, if any.
db::FindQuery QueryFor(const QueryOptions& options);

// {field: 1, ...} for each field named once, and "_id": 0 unless _id is
// named: the server sends _id unless told not to.
db::BsonDocument FieldsProjection(const std::vector<std::string>& fields);

// {path: 1, ...} for each path named once (a field name, or a dotted path
// into nested documents), less those that another path named leads to ("a.b"
// when "a" is named: the server refuses the pair), and "_id": 0 unless a
// path starts at _id. For plain field names the same as FieldsProjection.
db::BsonDocument PathsProjection(const std::vector<std::string>& paths);

// The projection that asks for just these table columns, or none when a
// column is not a plain field name: the server reads "a.b" as a path into
// a nested document and refuses "$" names, where a table column names a
// top-level field as it is spelt.
std::optional<db::BsonDocument> ColumnsProjection(const std::vector<std::string>& columns);

}  // namespace cmd
