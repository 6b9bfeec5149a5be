#include "db/catalog.h"

#include <mongoc/mongoc.h>

#include <memory>

#include "db/bson_document.h"
#include "db/cursor.h"

namespace db {
namespace {

struct DatabaseDeleter {
  void operator()(mongoc_database_t* database) const { mongoc_database_destroy(database); }
};

std::string TextField(const bson_t* document, const char* key) {
  bson_iter_t iter;
  if (!bson_iter_init_find(&iter, document, key) || !BSON_ITER_HOLDS_UTF8(&iter)) return "";
  uint32_t size = 0;
  const char* text = bson_iter_utf8(&iter, &size);
  return std::string(text, size);
}

// Servers send the size as a double, a 32-bit or a 64-bit integer.
int64_t SizeField(const bson_t* document) {
  bson_iter_t iter;
  if (!bson_iter_init_find(&iter, document, "sizeOnDisk")) return 0;
  switch (bson_iter_type(&iter)) {
    case BSON_TYPE_DOUBLE:
      return static_cast<int64_t>(bson_iter_double(&iter));
    case BSON_TYPE_INT32:
      return bson_iter_int32(&iter);
    case BSON_TYPE_INT64:
      return bson_iter_int64(&iter);
    default:
      return 0;
  }
}

}  // namespace

Result<std::vector<DatabaseEntry>> ListDatabases(const Client& client) {
  Cursor cursor(mongoc_client_find_databases_with_opts(client.handle(), nullptr));
  std::vector<DatabaseEntry> databases;
  Status drained = ReadToEnd(
      cursor.get(),
      [&](const bson_t& entry) {
        databases.push_back(DatabaseEntry{TextField(&entry, "name"), SizeField(&entry)});
        return Status::Ok();
      },
      "the list of databases");
  if (!drained.ok()) return drained;
  return databases;
}

Result<std::vector<std::string>> ListCollectionNames(const Client& client,
                                                     const std::string& database) {
  std::unique_ptr<mongoc_database_t, DatabaseDeleter> handle(
      mongoc_client_get_database(client.handle(), database.c_str()));
  BsonDocument options(BCON_NEW("nameOnly", BCON_BOOL(true)));
  Cursor cursor(mongoc_database_find_collections_with_opts(handle.get(), options.get()));
  std::vector<std::string> names;
  Status drained = ReadToEnd(
      cursor.get(),
      [&](const bson_t& entry) {
        names.push_back(TextField(&entry, "name"));
        return Status::Ok();
      },
      "the list of collections of " + database);
  if (!drained.ok()) return drained;
  return names;
}

}  // namespace db
