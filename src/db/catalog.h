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

// Runs listDatabases with no filter or options. Fails with the client's
// error unchanged.
Result<std::vector<DatabaseEntry>> ListDatabases(const Client& client);

// Runs listCollections (names only) on the database with no filter and reads
// its cursor to the end. Fails with the client's error unchanged.
Result<std::vector<std::string>> ListCollectionNames(const Client& client,
                                                     const std::string& database);

}  // namespace db
