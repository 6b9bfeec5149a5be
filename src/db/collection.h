// Collection: a handle on one collection of one database of the program's
// client (libmongoc's mongoc_collection_t behind RAII). Getting it does no
// input or output and cannot fail; the client must outlive it.
#pragma once

#include <string>

#include "db/client.h"

typedef struct _mongoc_collection_t mongoc_collection_t;

namespace db {

class Collection {
 public:
  Collection(const Client& client, const std::string& database, const std::string& collection);
  ~Collection();
  Collection(const Collection&) = delete;
  Collection& operator=(const Collection&) = delete;

  mongoc_collection_t* handle() const { return collection_; }
  // "database.collection", for messages.
  const std::string& Namespace() const { return namespace_; }

 private:
  mongoc_collection_t* collection_;
  std::string namespace_;
};

}  // namespace db
