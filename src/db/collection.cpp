/*
 * Takes a collection handle from the client's driver handle and holds it until the destructor
 * releases it, with "database.collection" kept as text.
 */
#include "db/collection.h"

#include <mongoc/mongoc.h>

namespace db {

Collection::Collection(const Client& client, const std::string& database,
                       const std::string& collection)
    : collection_(
          mongoc_client_get_collection(client.handle(), database.c_str(), collection.c_str())),
      namespace_(database + "." + collection) {}

Collection::~Collection() {
  mongoc_collection_destroy(collection_);
}

}  // namespace db
