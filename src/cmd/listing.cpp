#include "cmd/listing.h"

#include <chrono>
#include <map>
#include <optional>
#include <utility>

#include "cmd/device_states.h"
#include "cmd/query_flags.h"
#include "cmd/sites.h"
#include "cmd/table_result.h"

namespace cmd {
namespace {

// How a column of this kind shows in the selected form: times and
// durations as a person reads them in the tables for people, times as ISO
// 8601 in CSV (which a spreadsheet reads; durations stay seconds there, a
// number it can count with), and everything as stored with --raw. The JSON
// forms never use these: they keep the stored values. States and sites
// are rewritten before the table sees them (Shape).
render::CellForm FormOf(FieldKind kind, render::RenderMode mode, bool raw) {
  if (raw) return render::CellForm::Stored;
  const bool csv = mode == render::RenderMode::Csv;
  switch (kind) {
    case FieldKind::Value:
    case FieldKind::State:
    case FieldKind::Site:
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

// The column of that kind among the columns, if any.
std::optional<std::string> ColumnOfKind(const Listing& listing, const ListingOptions& options,
                                        FieldKind kind) {
  for (const std::string& column : options.columns) {
    if (KindOf(listing.fields, column) == kind) return column;
  }
  return std::nullopt;
}

// The name shown for each site id.
using SiteNames = std::map<std::string, std::string, std::less<>>;

SiteNames NamesById(const std::vector<Site>& sites) {
  SiteNames names;
  for (const Site& site : sites) names.emplace(site.id, ShownName(site));
  return names;
}

// The site column holds the name of the site the record's site_id names,
// and is missing when it names none; a state column holds its words.
void Shape(db::Document& record, const std::optional<std::string>& siteColumn,
           const SiteNames& siteNames, const std::optional<std::string>& stateColumn) {
  if (!record.is_object()) return;
  if (siteColumn) {
    std::optional<std::string> id;
    if (const auto found = record.find("site_id"); found != record.end()) id = SiteIdOf(*found);
    const auto named = id ? siteNames.find(*id) : siteNames.end();
    if (named != siteNames.end()) {
      record[*siteColumn] = named->second;
    } else {
      record.erase(*siteColumn);
    }
  }
  if (stateColumn) {
    const auto found = record.find(*stateColumn);
    if (found == record.end()) return;
    if (std::optional<std::string> words = DeviceStateWords(*found)) *found = std::move(*words);
  }
}

// The records' fields the device sends: the columns (a site column as the
// site_id it is looked up from) and the address field.
std::vector<std::string> WantedFields(const Listing& listing, const ListingOptions& options) {
  std::vector<std::string> wanted;
  for (const std::string& column : options.columns) {
    wanted.push_back(KindOf(listing.fields, column) == FieldKind::Site ? "site_id" : column);
  }
  wanted.push_back(listing.orderBy);
  return wanted;
}

db::BsonDocument LastSeenSince(std::int64_t since) {
  return db::BsonDocument(BCON_NEW("last_seen", "{", "$gte", BCON_INT64(since), "}"));
}

}  // namespace

Status RunListing(Program& program, const Listing& listing, const ListingOptions& options,
                  const db::BsonDocument& filter) {
  if (!program.mongoClient) return Status::Error("no database connection");
  const std::optional<std::string> siteColumn = ColumnOfKind(listing, options, FieldKind::Site);
  // One look-up of the sites, on the connection the find then takes.
  std::vector<Site> sites;
  if (!options.site.empty() || siteColumn) {
    Result<std::vector<Site>> read = ReadSites(*program.mongoClient);
    if (!read.ok()) return read.status();
    sites = std::move(read.value());
  }
  std::vector<db::BsonDocument> conditions;
  conditions.push_back(filter.Copy());
  if (!options.site.empty()) {
    Result<Site> site = FindSite(sites, options.site);
    if (!site.ok()) return site.status();
    conditions.push_back(SiteCondition(site.value()));
  }
  if (options.seenWithin) {
    conditions.push_back(LastSeenSince(SecondsSince1970Now() - options.seenWithin->count()));
  }

  TableRequest request{options.columns, listing.orderBy};
  request.dottedPaths = true;
  for (const std::string& column : options.columns) {
    request.forms.push_back(
        FormOf(KindOf(listing.fields, column), options.table.renderMode, options.raw));
  }
  // The JSON forms and --raw keep a state's number.
  std::optional<std::string> stateColumn;
  if (!options.raw && !render::IsJsonMode(options.table.renderMode)) {
    stateColumn = ColumnOfKind(listing, options, FieldKind::State);
  }
  if (siteColumn || stateColumn) {
    request.shape = [siteColumn, stateColumn, names = NamesById(sites)](db::Document& record) {
      Shape(record, siteColumn, names, stateColumn);
    };
  }
  // The device sends only what the table shows and what orders it: a
  // client record holds a kilobyte or more, of which these fields are a
  // tenth, and over a slow link the rest is most of the wait.
  db::FindQuery query;
  query.filter = AllOf(conditions);
  query.projection = PathsProjection(WantedFields(listing, options));
  return RunTable(program, "ace", listing.collection, query, request, options.table);
}

db::BsonDocument AllOf(const std::vector<db::BsonDocument>& conditions) {
  std::vector<const db::BsonDocument*> kept;
  for (const db::BsonDocument& condition : conditions) {
    if (!bson_empty(condition.get())) kept.push_back(&condition);
  }
  if (kept.empty()) return db::BsonDocument();
  if (kept.size() == 1) return kept.front()->Copy();
  db::BsonDocument all;
  bson_t array;
  BSON_APPEND_ARRAY_BEGIN(all.get(), "$and", &array);
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const std::string index = std::to_string(i);
    BSON_APPEND_DOCUMENT(&array, index.c_str(), kept[i]->get());
  }
  bson_append_array_end(all.get(), &array);
  return all;
}

db::BsonDocument WithLastSeenSince(const db::BsonDocument& filter, std::int64_t since) {
  std::vector<db::BsonDocument> conditions;
  conditions.push_back(filter.Copy());
  conditions.push_back(LastSeenSince(since));
  return AllOf(conditions);
}

}  // namespace cmd
