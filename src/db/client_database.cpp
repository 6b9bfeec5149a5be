/*
 * Answers the Database interface through one client, handing requests to it or to free functions
 * that take it. Listing the collections of several databases can instead go over several threads,
 * each worker drawing the next database and asking on a client made for it. The results meet in
 * one list indexed by database, which is read once the threads have ended.
 */
#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>

#include "base/signals_held.h"
#include "db/catalog.h"
#include "db/collection.h"
#include "db/database.h"

namespace db {
namespace {

// At most this many connections of their own at once.
constexpr std::size_t kMostAtOnce = 8;

// The collection names of each database, each asked on a connection of its
// own to address, several at once.
Result<std::vector<std::vector<std::string>>> ListEachAtOnce(
    const ServerAddress& address, const std::vector<std::string>& databases) {
  // One slot per database, sized before the threads start: each worker writes only the slots it
  // drew, so no lock is needed and the order of databases is kept.
  std::vector<std::optional<Result<std::vector<std::string>>>> lists(databases.size());
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    // The atomic increment gives each index to one worker. With 10 databases and 8 workers,
    // indexes 0 to 9 are worked on, and a worker that draws 10 or more stops.
    for (std::size_t i; (i = next++) < databases.size();) {
      Client client(address);
      lists[i] = ListCollectionNames(client, databases[i]);
    }
  };
  std::vector<std::thread> workers;
  {
    // The signals that end the program stay the main thread's.
    SignalsHeld held;
    for (std::size_t n = 0; n < std::min(kMostAtOnce, databases.size()); ++n) {
      workers.emplace_back(work);
    }
  }
  // Joining comes before any reading: the workers use this function's locals by reference, and
  // afterwards each slot is filled.
  for (std::thread& worker : workers) worker.join();
  std::vector<std::vector<std::string>> names;
  for (std::optional<Result<std::vector<std::string>>>& list : lists) {
    // Slots are looked at in database order, so the failure reported is the first by position, not
    // by time.
    if (!list->ok()) return list->status();
    names.push_back(std::move(list->value()));
  }
  return names;
}

class ClientDatabaseImpl : public Database {
 public:
  ClientDatabaseImpl(std::unique_ptr<Client> client, bool moreConnections)
      : client_(std::move(client)), moreConnections_(moreConnections) {}

  Result<std::vector<std::vector<std::string>>> ListCollectionNamesOfEach(
      const std::vector<std::string>& databases) override {
    if (!moreConnections_ || databases.size() < 2) {
      // The qualified name calls the base version directly; an unqualified call would come back
      // here without end.
      return Database::ListCollectionNamesOfEach(databases);
    }
    return ListEachAtOnce(client_->address(), databases);
  }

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
    Collection handle(*client_, database, collection);
    return db::ForEachDocument(handle, query, sink, arrived);
  }

  Status ForEachDocumentEvents(const std::string& database, const std::string& collection,
                               const FindQuery& query, const DocumentEventsSink& sink,
                               const ArrivalObserver& arrived) override {
    Collection handle(*client_, database, collection);
    return db::ForEachDocumentEvents(handle, query, sink, arrived);
  }

  Status ForEachStoredDocument(const std::string& database, const std::string& collection,
                               const FindQuery& query, const StoredDocumentSink& sink,
                               const ArrivalObserver& arrived) override {
    Collection handle(*client_, database, collection);
    return db::ForEachStoredDocument(handle, query, sink, arrived);
  }

 private:
  std::unique_ptr<Client> client_;
  bool moreConnections_;
};

}  // namespace

// Calls the virtual ListCollectionNames() and stops at the first failure, dropping the names
// gathered so far; no databases give an empty list.
Result<std::vector<std::vector<std::string>>> Database::ListCollectionNamesOfEach(
    const std::vector<std::string>& databases) {
  std::vector<std::vector<std::string>> names;
  for (const std::string& database : databases) {
    Result<std::vector<std::string>> list = ListCollectionNames(database);
    if (!list.ok()) return list.status();
    names.push_back(std::move(list.value()));
  }
  return names;
}

std::unique_ptr<Database> ClientDatabase(std::unique_ptr<Client> client, bool moreConnections) {
  return std::make_unique<ClientDatabaseImpl>(std::move(client), moreConnections);
}

}  // namespace db
