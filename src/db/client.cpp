#include "db/client.h"

#include <mongoc/mongoc.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <string>

#include "db/reply_wait.h"

namespace db {

void InitLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Only the program's own texts may reach the output streams; silenced
    // before initialising, which itself may warn.
    mongoc_log_set_handler(nullptr, nullptr);
    mongoc_init();
    // The library keeps performance counters in a shared-memory file named
    // after the process, created when it is loaded and removed only by its
    // exit-time clean-up, which this program never runs (it ends with
    // _Exit). Removing the name now keeps the mapping but leaves nothing
    // behind, however the process ends.
    std::string counters = "/mongoc-" + std::to_string(static_cast<unsigned>(::getpid()));
    ::shm_unlink(counters.c_str());
    // A server connection closed under a write must give an error, not
    // kill the process.
    (void)::signal(SIGPIPE, SIG_IGN);
  });
}

Client::~Client() {
  if (client_ != nullptr) mongoc_client_destroy(client_);
}

Result<std::unique_ptr<Client>> Client::Connect(const std::string& uri) {
  InitLibrary();
  bson_error_t error;
  mongoc_uri_t* parsed = mongoc_uri_new_with_error(uri.c_str(), &error);
  if (parsed == nullptr) return Status::Error(std::string("error parsing uri: ") + error.message);
  mongoc_client_t* client = mongoc_client_new_from_uri_with_error(parsed, &error);
  mongoc_uri_destroy(parsed);
  if (client == nullptr) return Status::Error(error.message);
  mongoc_client_set_error_api(client, MONGOC_ERROR_API_VERSION_2);
  return std::unique_ptr<Client>(new Client(client));
}

Status Client::Ping() {
  if (client_ == nullptr) return Status::Error("client is disconnected");
  bson_t* command = BCON_NEW("ping", BCON_INT32(1));
  mongoc_read_prefs_t* primary = mongoc_read_prefs_new(MONGOC_READ_PRIMARY);
  bson_error_t error;
  const auto started = std::chrono::steady_clock::now();
  bool ok = mongoc_client_command_simple(client_, "admin", command, primary, nullptr, &error);
  mongoc_read_prefs_destroy(primary);
  bson_destroy(command);
  if (!ok) return RequestFailed(error, "the ping", std::chrono::steady_clock::now() - started);
  return Status::Ok();
}

Status Client::Disconnect() {
  if (client_ != nullptr) {
    mongoc_client_destroy(client_);
    client_ = nullptr;
  }
  return Status::Ok();
}

}  // namespace db
