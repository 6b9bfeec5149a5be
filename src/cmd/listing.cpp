#include "cmd/listing.h"

#include <chrono>

#include "cmd/query_flags.h"
#include "cmd/table_result.h"

namespace cmd {
namespace {

// How a column of this kind shows in the selected form: times and
// durations as a person reads them in the tables for people, times as ISO
// 8601 in CSV (which a spreadsheet reads; durations stay seconds there, a
// number it can count with), and everything as stored with --raw. The JSON
// forms never use these: they keep the stored values.
render::CellForm FormOf(FieldKind kind, render::RenderMode mode, bool raw) {
  if (raw) return render::CellForm::Stored;
  const bool csv = mode == render::RenderMode::Csv;
  switch (kind) {
    case FieldKind::Value:
      return render::CellForm::Stored;
    case FieldKind::Moment:
      return csv ? render::CellForm::LocalIso : render::CellForm::LocalMinute;
    case FieldKind::Duration:
      return csv ? render::CellForm::Stored : render::CellForm::Duration;
  }
  return render::CellForm::Stored;
}

std::int64_t SecondsSince1970Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

Status RunListing(Program& program, const Listing& listing, const ListingOptions& options,
                  const db::BsonDocument& filter) {
  TableRequest request{options.columns, listing.orderBy};
  request.dottedPaths = true;
  for (const std::string& column : options.columns) {
    request.forms.push_back(
        FormOf(KindOf(listing.fields, column), options.table.renderMode, options.raw));
  }
  // The device sends only what the table shows and what orders it: a
  // client record holds a kilobyte or more, of which these fields are a
  // tenth, and over a slow link the rest is most of the wait.
  std::vector<std::string> wanted = request.fields;
  wanted.push_back(listing.orderBy);
  db::FindQuery query;
  query.filter =
      options.seenWithin
          ? WithLastSeenSince(filter, SecondsSince1970Now() - options.seenWithin->count())
          : filter.Copy();
  query.projection = PathsProjection(wanted);
  return RunTable(program, "ace", listing.collection, query, request, options.table);
}

db::BsonDocument WithLastSeenSince(const db::BsonDocument& filter, std::int64_t since) {
  // clang-format off
  if (bson_empty(filter.get())) {
    return db::BsonDocument(BCON_NEW("last_seen", "{", "$gte", BCON_INT64(since), "}"));
  }
  return db::BsonDocument(BCON_NEW(
      "$and", "[",
          BCON_DOCUMENT(filter.get()),
          "{", "last_seen", "{", "$gte", BCON_INT64(since), "}", "}",
      "]"));
  // clang-format on
}

}  // namespace cmd
