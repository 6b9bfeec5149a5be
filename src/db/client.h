// Client: the program's connection to the device's database. It opens its
// one connection on first use, so a command that never asks anything makes
// no connection at all, and opens it again after a failure of the
// connection itself. Its failures are said in the words of the request
// that met them (db/reply_wait.h). Not for use from two threads.
#pragma once

#include <bson/bson.h>

#include <memory>
#include <string>
#include <string_view>

#include "base/status.h"
#include "db/connection.h"
#include "db/failure.h"
#include "db/message_link.h"

namespace db {

// The limits of every connection and request: ReplyTimeout() and
// HandshakeTimeout() (reply_wait.h).
Limits DefaultLimits();

class Client {
 public:
  explicit Client(ServerAddress address, Limits limits = DefaultLimits())
      : address_(std::move(address)), limits_(limits) {}
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Connects and greets the database unless already connected; fails as
  // the request named would (RequestFailed).
  Status Greet(std::string_view request);

  // Runs {ping: 1} on "admin".
  Status Ping();

  // Runs command on database, connecting first when needed; its reply
  // document, valid until the next call. The failure as Connection::Run
  // gives it, for the caller to put into words.
  Fallible<CommandReply> Run(std::string_view database, const bson_t& command);

  // The wire version of the connection (Connection::wireVersion); connects
  // first when needed.
  Fallible<std::int32_t> WireVersion();

  // Closes the connection. Afterwards every operation fails.
  Status Disconnect();

  const ServerAddress& address() const { return address_; }

 private:
  Fallible<Connection*> Connected();

  ServerAddress address_;
  Limits limits_;
  std::unique_ptr<Connection> connection_;
  bool disconnected_ = false;
};

}  // namespace db
