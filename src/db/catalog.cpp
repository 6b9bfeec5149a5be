/*
 * Asks the server for its databases and for the collections of one database, by two different
 * paths. The databases come in a single reply, whose array ForEachEntry walks; the collections
 * come through a Cursor, read until it gives no more. Both view an entry in place as a bson_t and
 * take the wanted fields from it. An error found on the way is returned instead of what was
 * gathered so far, worded with the name of the request.
 */
#include "db/catalog.h"

#include <string_view>

#include "db/bson_document.h"
#include "db/cursor.h"
#include "db/reply_wait.h"

namespace db {
namespace {

// The first wire version whose listCollections takes nameOnly (MongoDB 4.0).
constexpr std::int32_t kNameOnlyWireVersion = 7;

// Servers send the size as a double, a 32-bit or a 64-bit integer.
int64_t SizeField(const bson_t& document) {
  return NumberField(document, "sizeOnDisk", 0);
}

// Gives each document of the array at key of reply to take; false when
// there is no such array or it holds something other than documents.
template <class Take>
bool ForEachEntry(const bson_t& reply, const char* key, Take take) {
  // The document given to take borrows the bytes of reply, so take must copy what it keeps.
  // Entries before a bad one have already been given to take when this returns false.
  bson_iter_t array;
  bson_iter_t entry;
  if (!bson_iter_init_find(&array, &reply, key) || !BSON_ITER_HOLDS_ARRAY(&array) ||
      !bson_iter_recurse(&array, &entry)) {
    return false;
  }
  while (bson_iter_next(&entry)) {
    if (!BSON_ITER_HOLDS_DOCUMENT(&entry)) return false;
    std::uint32_t length = 0;
    const std::uint8_t* data = nullptr;
    bson_iter_document(&entry, &length, &data);
    bson_t document;
    if (!bson_init_static(&document, data, length)) return false;
    take(document);
  }
  return true;
}

}  // namespace

Result<std::vector<DatabaseEntry>> ListDatabases(Client& client) {
  constexpr std::string_view kRequest = "the list of databases";
  BsonDocument command(BCON_NEW("listDatabases", BCON_INT32(1)));
  Fallible<CommandReply> reply = client.Run("admin", *command.get());
  if (!reply.ok()) return RequestFailed(reply.failure(), kRequest);
  std::vector<DatabaseEntry> databases;
  const bool read =
      ForEachEntry(*reply.value().document, "databases", [&databases](const bson_t& entry) {
        databases.push_back(DatabaseEntry{TextField(entry, "name"), SizeField(entry)});
      });
  if (!read) {
    return RequestFailed(Failure{Failure::Kind::kUnreadable, "a reply without its databases", {}},
                         kRequest);
  }
  return databases;
}

Result<std::vector<std::string>> ListCollectionNames(Client& client, const std::string& database) {
  const std::string request = "the list of collections of " + database;
  Fallible<std::int32_t> wireVersion = client.WireVersion();
  if (!wireVersion.ok()) return RequestFailed(wireVersion.failure(), request);
  BsonDocument command(BCON_NEW("listCollections", BCON_INT32(1), "cursor", "{", "}"));
  // Must come before the command is moved into the cursor. Wire version 6 leaves the option out, 7
  // and later send it.
  if (wireVersion.value() >= kNameOnlyWireVersion)
    BSON_APPEND_BOOL(command.get(), "nameOnly", true);
  Cursor cursor(client, database, std::move(command), CursorNames{request, ""});
  std::vector<std::string> names;
  std::string_view entry;
  while (cursor.Next(&entry)) {
    bson_t document;
    if (bson_init_static(&document, reinterpret_cast<const std::uint8_t*>(entry.data()),
                         entry.size())) {
      names.push_back(TextField(document, "name"));
    }
  }
  // Next gives false after a failure as well as at the end of the list, and Error tells the two
  // apart.
  if (Status error = cursor.Error(); !error.ok()) return error;
  return names;
}

}  // namespace db
