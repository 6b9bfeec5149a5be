/*
 * Keeps at most one open connection and passes commands to it. Requests reach it through
 * Connected(), which reuses the connection or opens one. Run() drops it after a failure that is
 * not the server's own, so the next request starts on a fresh one.
 */
#include "db/client.h"

#include "db/reply_wait.h"

namespace db {

Limits DefaultLimits() {
  return Limits{HandshakeTimeout(), ReplyTimeout()};
}

Fallible<Connection*> Client::Connected() {
  // Tested before connection_, so that a request after Disconnect() fails here instead of quietly
  // opening a new connection.
  if (disconnected_) return Failure{Failure::Kind::kUnreachable, "client is disconnected", {}};
  if (connection_) return connection_.get();
  Fallible<std::unique_ptr<Connection>> opened = Connection::Open(address_, limits_);
  if (!opened.ok()) return opened.failure();
  connection_ = std::move(opened).value();
  return connection_.get();
}

Status Client::Greet(std::string_view request) {
  Fallible<Connection*> connection = Connected();
  if (!connection.ok()) return RequestFailed(connection.failure(), request);
  return Status::Ok();
}

Fallible<CommandReply> Client::Run(std::string_view database, const bson_t& command) {
  Fallible<Connection*> connection = Connected();
  if (!connection.ok()) return connection.failure();
  Fallible<CommandReply> reply = connection.value()->Run(database, command);
  // After anything but the server's own error, what is left on the
  // connection cannot be trusted: the next request opens a new one.
  if (!reply.ok() && reply.failure().kind != Failure::Kind::kServer) connection_.reset();
  return reply;
}

Fallible<std::int32_t> Client::WireVersion() {
  Fallible<Connection*> connection = Connected();
  if (!connection.ok()) return connection.failure();
  return connection.value()->wireVersion();
}

Status Client::Ping() {
  bson_t* command = BCON_NEW("ping", BCON_INT32(1));
  Fallible<CommandReply> reply = Run("admin", *command);
  // The reply lives in the connection, not in the command, so the command can be freed before the
  // outcome is looked at.
  bson_destroy(command);
  if (!reply.ok()) return RequestFailed(reply.failure(), "the ping");
  return Status::Ok();
}

Status Client::Disconnect() {
  connection_.reset();
  disconnected_ = true;
  return Status::Ok();
}

}  // namespace db
