// Database: everything the commands ask of the device's database, behind one
// small interface, so that the commands can be tested against an in-memory
// fake (tests/unit/cmd/fake_database.h) in milliseconds, and run against the
// real device through the program's client (ClientDatabase).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/status.h"
#include "db/bson_document.h"
#include "db/catalog.h"
#include "db/client.h"
#include "db/find_documents.h"

namespace db {

class Database {
 public:
  virtual ~Database() = default;

  // {ping: 1} on "admin"; fails as "the ping" (reply_wait.h).
  virtual Status Ping() = 0;

  // Every database with its size, in the server's order.
  virtual Result<std::vector<DatabaseEntry>> ListDatabases() = 0;

  // The collection names of database, in the server's order.
  virtual Result<std::vector<std::string>> ListCollectionNames(const std::string& database) = 0;

  // The collection names of each of databases, in that order, as
  // ListCollectionNames gives them: one database after the other, unless
  // this database can ask for all at once (ClientDatabase with room for
  // connections of their own). Fails as the first database that fails.
  virtual Result<std::vector<std::vector<std::string>>> ListCollectionNamesOfEach(
      const std::vector<std::string>& databases);

  // Every document of database.collection that the query selects, one at a
  // time, as ForEachDocument (find_documents.h) gives them.
  virtual Status ForEachDocument(const std::string& database, const std::string& collection,
                                 const FindQuery& query, const DocumentSink& sink,
                                 const ArrivalObserver& arrived) = 0;

  // The same documents as ForEachDocument, each given as events, as
  // ForEachDocumentEvents (find_documents.h) gives them: for the JSON
  // export, which needs no Document.
  virtual Status ForEachDocumentEvents(const std::string& database, const std::string& collection,
                                       const FindQuery& query, const DocumentEventsSink& sink,
                                       const ArrivalObserver& arrived) = 0;

  // The same documents as the server sent them, as ForEachStoredDocument
  // (find_documents.h) gives them: for the lossless export.
  virtual Status ForEachStoredDocument(const std::string& database, const std::string& collection,
                                       const FindQuery& query, const StoredDocumentSink& sink,
                                       const ArrivalObserver& arrived) = 0;
};

// The real database, through the program's client. With moreConnections,
// for a server that takes further connections at no cost of a login (a
// kept connection), questions that can go at once each go on a connection
// of their own to the same address.
std::unique_ptr<Database> ClientDatabase(std::unique_ptr<Client> client,
                                         bool moreConnections = false);

}  // namespace db
