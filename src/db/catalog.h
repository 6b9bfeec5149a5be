// What the server holds: its databases with their sizes, and the collection
// names of a database, each in the order the server lists them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/status.h"
#include "db/client.h"

namespace db {

struct DatabaseEntry {
  std::string name;
  int64_t sizeOnDisk = 0;  // bytes, as the server reports them
};

// Runs listDatabases with no filter or options. Fails as "the list of
// databases" (reply_wait.h).
Result<std::vector<DatabaseEntry>> ListDatabases(Client& client);

// Runs listCollections on the database with no filter and reads its cursor
// to the end: names only where the server knows how to give just those
// (MongoDB 4.0 on; older servers refuse options they do not know). Fails as
// "the list of collections of <database>".
Result<std::vector<std::string>> ListCollectionNames(Client& client, const std::string& database);

}  // namespace db
