// Collection: one collection of one database of the program's client, as a
// find names it. Getting it does no input or output and cannot fail; the
// client must outlive it.
#pragma once

#include <string>

#include "db/client.h"

namespace db {

class Collection {
 public:
  Collection(Client& client, std::string database, std::string collection)
      : client_(client),
        database_(std::move(database)),
        collection_(std::move(collection)),
        namespace_(database_ + "." + collection_) {}

  Client& client() const { return client_; }
  const std::string& database() const { return database_; }
  const std::string& name() const { return collection_; }
  // "database.collection", for messages.
  const std::string& Namespace() const { return namespace_; }

 private:
  Client& client_;
  std::string database_;
  std::string collection_;
  std::string namespace_;
};

}  // namespace db
