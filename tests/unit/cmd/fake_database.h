// FakeDatabase: the device's database in memory, for testing the commands
// without a device. Holds documents per collection and the catalogue, records
// what the commands asked, and fails where a test tells it to.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/database.h"

namespace cmd {

class FakeDatabase : public db::Database {
 public:
  struct Find {
    std::string database;
    std::string collection;
    std::string filter;  // canonical Extended JSON
    std::string
        options;  // the find's options (sort, projection, skip, limit), likewise; empty for none
  };

  // Stored documents, given back in this order whatever the filter.
  std::map<std::pair<std::string, std::string>, std::vector<db::Document>> collections;
  std::vector<db::DatabaseEntry> databases;
  std::map<std::string, std::vector<std::string>> collectionNames;

  // Failures: a find fails after handing over this many documents.
  std::optional<std::size_t> failFindAfter;
  std::string findError = "cursor lost";
  std::optional<std::string> listDatabasesError;
  std::optional<std::string> listCollectionsError;
  std::optional<std::string> pingError;

  std::vector<Find> finds;  // what was asked, in order

  Status Ping() override { return pingError ? Status::Error(*pingError) : Status::Ok(); }

  Result<std::vector<db::DatabaseEntry>> ListDatabases() override {
    if (listDatabasesError) return Status::Error(*listDatabasesError);
    return databases;
  }

  Result<std::vector<std::string>> ListCollectionNames(const std::string& database) override {
    if (listCollectionsError) return Status::Error(*listCollectionsError);
    return collectionNames[database];
  }

  Status ForEachDocument(const std::string& database, const std::string& collection,
                         const db::FindQuery& query, const db::DocumentSink& sink,
                         const db::ArrivalObserver& arrived) override {
    const std::optional<db::BsonDocument> options = query.Options();
    finds.push_back({database, collection, query.filter.CanonicalJson(),
                     options ? options->CanonicalJson() : std::string()});
    std::size_t given = 0;
    for (const db::Document& document : collections[{database, collection}]) {
      if (failFindAfter && given == *failFindAfter) return Status::Error(findError);
      if (arrived) arrived(100);
      db::Document copy = document;
      if (Status s = sink(std::move(copy)); !s.ok()) return s;
      ++given;
    }
    if (failFindAfter && given == *failFindAfter) return Status::Error(findError);
    return Status::Ok();
  }

  // The stored Documents told as events: what ForEachDocument gives, the
  // same way.
  Status ForEachDocumentEvents(const std::string& database, const std::string& collection,
                               const db::FindQuery& query, const db::DocumentEventsSink& sink,
                               const db::ArrivalObserver& arrived) override {
    return ForEachDocument(
        database, collection, query,
        [&sink](db::Document&& document) {
          return sink([&document](render::ValueEvents& events) {
            render::EmitEvents(document, events);
            return Status::Ok();
          });
        },
        arrived);
  }

  // The stored Documents as BSON, made from their JSON text.
  Status ForEachStoredDocument(const std::string& database, const std::string& collection,
                               const db::FindQuery& query, const db::StoredDocumentSink& sink,
                               const db::ArrivalObserver& arrived) override {
    return ForEachDocument(
        database, collection, query,
        [&sink](db::Document&& document) {
          const std::string json = document.dump();
          bson_error_t error;
          db::BsonDocument bson(
              bson_new_from_json(reinterpret_cast<const std::uint8_t*>(json.data()),
                                 static_cast<ssize_t>(json.size()), &error));
          if (bson.get() == nullptr) return Status::Error(error.message);
          return sink(bson_get_data(bson.get()), bson.get()->len);
        },
        arrived);
  }
};

}  // namespace cmd
