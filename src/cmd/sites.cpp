/*
 * Reads the controller's sites and matches them with what people type and what records hold.
 * ReadSites turns each stored document into a Site or drops it, FindSite picks one from that list
 * by name, and SiteCondition makes the query condition for the site picked. SiteIdOf reduces both
 * stored forms of an id to one text, so ids can be compared as plain strings.
 */
#include "cmd/sites.h"

#include <utility>

#include "cli/enum_option.h"
#include "cmd/query_flags.h"

namespace cmd {
namespace {

// The text a member holds, or the empty text when it is missing or holds
// anything else.
std::string TextAt(const db::Document& record, const std::string& key) {
  const auto found = record.find(key);
  if (found == record.end() || !found->is_string()) return "";
  return found->get<std::string>();
}

std::optional<Site> SiteOf(const db::Document& record) {
  if (!record.is_object()) return std::nullopt;
  const auto id = record.find("_id");
  if (id == record.end()) return std::nullopt;
  std::optional<std::string> idText = SiteIdOf(*id);
  if (!idText) return std::nullopt;
  Site site{std::move(*idText), id->is_object(), TextAt(record, "name"), TextAt(record, "desc")};
  // SiteCondition later parses these digits with bson_oid_init_from_string, which reports no
  // failure, so malformed ones must be dropped here.
  if (site.objectId && !bson_oid_is_valid(site.id.c_str(), site.id.size())) return std::nullopt;
  if (site.name.empty() && site.desc.empty()) return std::nullopt;
  return site;
}

std::string Listed(const std::vector<const Site*>& sites) {
  std::string text;
  for (const Site* site : sites) {
    if (!text.empty()) text += ", ";
    text += Described(*site);
  }
  return text;
}

}  // namespace

Result<std::vector<Site>> ReadSites(db::Database& database) {
  db::FindQuery query;
  query.projection = FieldsProjection({"_id", "name", "desc"});
  std::vector<Site> sites;
  Status read = database.ForEachDocument(
      "ace", "site", query,
      [&sites](db::Document&& record) {
        // A record that makes no site still returns Ok, so that one odd document doesn't end the
        // whole find.
        if (std::optional<Site> site = SiteOf(record)) sites.push_back(std::move(*site));
        return Status::Ok();
      },
      nullptr);
  if (!read.ok()) return read;
  return sites;
}

const std::string& ShownName(const Site& site) {
  return site.desc.empty() ? site.name : site.desc;
}

std::string Described(const Site& site) {
  if (site.desc.empty()) return site.name;
  return site.desc + " (" + site.name + ")";
}

Result<Site> FindSite(const std::vector<Site>& sites, std::string_view name) {
  const std::string wanted = cli::LowerCase(name);
  std::vector<const Site*> named;
  for (const Site& site : sites) {
    // One test covers both names, so a site is added once even if both match: "default" finds the
    // site Default (default) once and isn't ambiguous.
    if (cli::LowerCase(site.desc) == wanted || cli::LowerCase(site.name) == wanted) {
      // These pointers lead into the caller's vector, which stays unchanged while they are in use.
      named.push_back(&site);
    }
  }
  const std::string quoted = "\"" + std::string(name) + "\"";
  if (named.size() == 1) return *named.front();
  if (named.size() > 1) {
    return Status::Error("ambiguous site " + quoted + ": it names " + Listed(named));
  }
  if (sites.empty()) {
    return Status::Error("unknown site " + quoted + ": the controller has no sites");
  }
  std::vector<const Site*> all;
  all.reserve(sites.size());
  for (const Site& site : sites) all.push_back(&site);
  return Status::Error("unknown site " + quoted + ": the sites are " + Listed(all));
}

db::BsonDocument SiteCondition(const Site& site) {
  if (!site.objectId) {
    return db::BsonDocument(BCON_NEW("site_id", BCON_UTF8(site.id.c_str())));
  }
  // The $in list needs both the binary id and its digits, since a query for one BSON type doesn't
  // match the other.
  bson_oid_t oid;
  bson_oid_init_from_string(&oid, site.id.c_str());
  // clang-format off
  return db::BsonDocument(BCON_NEW(
      "site_id", "{", "$in", "[", BCON_OID(&oid), BCON_UTF8(site.id.c_str()), "]", "}"));
  // clang-format on
}

std::optional<std::string> SiteIdOf(const db::Document& siteId) {
  if (siteId.is_string()) return siteId.get<std::string>();
  // An object id arrives as a map with the single member $oid, as in {"$oid": "hex digits"}; a map
  // with further members is refused.
  if (!siteId.is_object() || siteId.size() != 1) return std::nullopt;
  const auto oid = siteId.find("$oid");
  if (oid == siteId.end() || !oid->is_string()) return std::nullopt;
  return oid->get<std::string>();
}

}  // namespace cmd
