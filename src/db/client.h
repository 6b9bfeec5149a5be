// Client: the program's one database connection, libmongoc's single-threaded
// client behind RAII. It opens its one server connection on first use, so a
// command that never asks anything makes no connection at all. Errors carry
// libmongoc's own message, after words of ours where it leaves the cause
// unsaid (db/reply_wait.h). Not for use from two threads.
#pragma once

#include <memory>
#include <string>

#include "base/status.h"

typedef struct _mongoc_client_t mongoc_client_t;

namespace db {

// Sets the database library up for this process: silences its logging and
// leaves no shared-memory file behind. Call first thing in main; Connect
// calls it too.
void InitLibrary();

class Client {
 public:
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Checks the connection string and makes a client for it; connects lazily.
  // Fails when the string cannot be parsed, saying why.
  static Result<std::unique_ptr<Client>> Connect(const std::string& uri);

  // Runs {ping: 1} on "admin" on the primary.
  Status Ping();

  // Ends the client's sessions and closes its connection. Afterwards every
  // operation fails.
  Status Disconnect();

  // The libmongoc handle, for the modules that query through this client;
  // null after Disconnect.
  mongoc_client_t* handle() const { return client_; }

 private:
  explicit Client(mongoc_client_t* client) : client_(client) {}
  mongoc_client_t* client_;
};

}  // namespace db
