// The controller's sites (collection site of the database ace). Every
// client and device record names its site by site_id: the hex digits of the
// site's object id, or that id itself (records hold either). A site has a
// short name ("default", as in the controller's addresses) and desc, the
// name its pages show ("Default").
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "db/bson_document.h"
#include "db/database.h"
#include "db/document.h"

namespace cmd {

struct Site {
  std::string id;         // its _id: an object id's hex digits, or a text
  bool objectId = false;  // whether _id is an object id
  std::string name;       // the short name
  std::string desc;       // the name people see; empty when none is stored
};

// The sites, in the device's order: one find on ace.site, for _id, name and
// desc. A site whose _id is neither an object id nor a text, or that has
// neither name nor desc, is one no record or command line can name, and is
// left out. Fails as the find does.
Result<std::vector<Site>> ReadSites(db::Database& database);

// What people call the site: its desc, or its name when it has none.
const std::string& ShownName(const Site& site);

// The site as a list of sites shows it: "Shop (x1y2z3)", or the name alone
// when it has no desc.
std::string Described(const Site& site);

// The one site whose desc or name is name, without regard to case. Fails
// with exit status 1 when none is:
//   unknown site "shop": the sites are Default (default), Shop (x1y2z3)
// and when several are, naming them:
//   ambiguous site "shop": it names Shop (x1y2z3), Warehouse (shop)
Result<Site> FindSite(const std::vector<Site>& sites, std::string_view name);

// The condition that keeps the records of site: {"site_id": {"$in":
// [ObjectId, "hex digits"]}} for an object id, as records hold either form,
// else {"site_id": "text"}.
db::BsonDocument SiteCondition(const Site& site);

// The site id that a record's site_id holds: an object id's hex digits, or
// the text; none for anything else.
std::optional<std::string> SiteIdOf(const db::Document& siteId);

}  // namespace cmd
