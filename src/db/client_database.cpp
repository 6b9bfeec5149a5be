#include "db/collection.h"
#include "db/database.h"

namespace db {
namespace {

class ClientDatabaseImpl : public Database {
 public:
  explicit ClientDatabaseImpl(std::unique_ptr<Client> client) : client_(std::move(client)) {}

  Status Ping() override { return client_->Ping(); }

  Result<std::vector<DatabaseEntry>> ListDatabases() override {
    return db::ListDatabases(*client_);
  }

  Result<std::vector<std::string>> ListCollectionNames(const std::string& database) override {
    return db::ListCollectionNames(*client_, database);
  }

  Status ForEachDocument(const std::string& database, const std::string& collection,
                         const FindQuery& query, const DocumentSink& sink,
                         const ArrivalObserver& arrived) override {
    if (client_->handle() == nullptr) return Status::Error("client is disconnected");
    Collection handle(*client_, database, collection);
    return db::ForEachDocument(handle, query, sink, arrived);
  }

  Status ForEachDocumentEvents(const std::string& database, const std::string& collection,
                               const FindQuery& query, const DocumentEventsSink& sink,
                               const ArrivalObserver& arrived) override {
    if (client_->handle() == nullptr) return Status::Error("client is disconnected");
    Collection handle(*client_, database, collection);
    return db::ForEachDocumentEvents(handle, query, sink, arrived);
  }

  Status ForEachStoredDocument(const std::string& database, const std::string& collection,
                               const FindQuery& query, const StoredDocumentSink& sink,
                               const ArrivalObserver& arrived) override {
    if (client_->handle() == nullptr) return Status::Error("client is disconnected");
    Collection handle(*client_, database, collection);
    return db::ForEachStoredDocument(handle, query, sink, arrived);
  }

 private:
  std::unique_ptr<Client> client_;
};

}  // namespace

std::unique_ptr<Database> ClientDatabase(std::unique_ptr<Client> client) {
  return std::make_unique<ClientDatabaseImpl>(std::move(client));
}

}  // namespace db
