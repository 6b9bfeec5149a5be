// FakeServer: a database server on a Unix socket of its own, on a thread of
// its own, whose every answer a test writes: the parsed request goes to the
// test's answer function, whose bytes (a whole reply, a broken one, or
// nothing at all) go back as they are. With it the client's handling of
// each reply a device might send is checked byte for byte, quickly and
// without a sandbox.
#pragma once

#include <bson/bson.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "db/message_link.h"
#include "wire/message.h"

namespace db {

// One request as the server read it.
struct FakeRequest {
  std::int32_t opCode = 0;
  std::int32_t requestId = 0;
  std::string database;  // OP_MSG's $db, or the OP_QUERY's "<db>.$cmd" database
  std::string command;   // the first field's name ("find", "isMaster")
  std::string json;      // the whole command in relaxed Extended JSON
  std::string body;      // the command's BSON bytes
};

// What the server does with a request: send bytes back, close the
// connection, or say nothing.
struct FakeAnswer {
  enum class Kind { kSend, kClose, kSilence } kind = Kind::kSend;
  std::string bytes;
};

inline std::string BsonBytes(bson_t* document) {
  std::string bytes(reinterpret_cast<const char*>(bson_get_data(document)), document->len);
  bson_destroy(document);
  return bytes;
}

inline void Put32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

inline void Put64(std::string& out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// An OP_MSG reply to request with body (BSON bytes).
inline std::string MsgReply(std::int32_t requestTo, const std::string& body,
                            std::uint32_t flags = 0) {
  std::string message;
  Put32(message, static_cast<std::uint32_t>(16 + 4 + 1 + body.size()));
  Put32(message, 99);
  Put32(message, static_cast<std::uint32_t>(requestTo));
  Put32(message, 2013);
  Put32(message, flags);
  message.push_back('\0');
  return message + body;
}

// An OP_REPLY to request with documents (BSON bytes each).
inline std::string LegacyReply(std::int32_t requestTo, const std::vector<std::string>& documents,
                               std::uint32_t flags = 8) {
  std::string body;
  for (const std::string& document : documents) body += document;
  std::string message;
  Put32(message, static_cast<std::uint32_t>(16 + 20 + body.size()));
  Put32(message, 98);
  Put32(message, static_cast<std::uint32_t>(requestTo));
  Put32(message, 1);
  Put32(message, flags);
  Put64(message, 0);
  Put32(message, 0);
  Put32(message, static_cast<std::uint32_t>(documents.size()));
  return message + body;
}

// The greeting's answer of a server at wireVersion.
inline std::string Hello(int wireVersion, std::int32_t longest = 48000000) {
  return BsonBytes(BCON_NEW("ismaster", BCON_BOOL(true), "maxWireVersion", BCON_INT32(wireVersion),
                            "minWireVersion", BCON_INT32(0), "maxMessageSizeBytes",
                            BCON_INT32(longest), "ok", BCON_DOUBLE(1)));
}

// The reply of a command that opened or went on with a cursor.
inline std::string CursorReply(std::int64_t id, const char* ns, const char* batchKey,
                               const std::vector<std::string>& documents) {
  bson_t* reply = bson_new();
  bson_t cursor;
  bson_t batch;
  bson_append_document_begin(reply, "cursor", -1, &cursor);
  bson_append_int64(&cursor, "id", -1, id);
  bson_append_utf8(&cursor, "ns", -1, ns, -1);
  bson_append_array_begin(&cursor, batchKey, -1, &batch);
  for (std::size_t i = 0; i < documents.size(); ++i) {
    bson_t document;
    bson_init_static(&document, reinterpret_cast<const std::uint8_t*>(documents[i].data()),
                     documents[i].size());
    bson_append_document(&batch, std::to_string(i).c_str(), -1, &document);
  }
  bson_append_array_end(&cursor, &batch);
  bson_append_document_end(reply, &cursor);
  bson_append_double(reply, "ok", -1, 1);
  return BsonBytes(reply);
}

class FakeServer {
 public:
  using Answerer = std::function<FakeAnswer(const FakeRequest&)>;

  // Serves every connection with answer; the greeting is answered by it
  // too (command "isMaster").
  explicit FakeServer(Answerer answer) : answer_(std::move(answer)) {
    char pattern[] = "/tmp/lanscry-fake-XXXXXX";
    directory_ = ::mkdtemp(pattern);
    address_.socketPath = directory_ + "/db.sock";
    listener_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un local{};
    local.sun_family = AF_UNIX;
    std::strncpy(local.sun_path, address_.socketPath.c_str(), sizeof local.sun_path - 1);
    (void)::bind(listener_, reinterpret_cast<const sockaddr*>(&local), sizeof local);
    (void)::listen(listener_, 16);
    ::pipe(stop_);
    thread_ = std::thread([this] { Serve(); });
  }

  ~FakeServer() {
    (void)::write(stop_[1], "x", 1);
    thread_.join();
    ::close(listener_);
    ::close(stop_[0]);
    ::close(stop_[1]);
    ::unlink(address_.socketPath.c_str());
    ::rmdir(directory_.c_str());
  }

  const ServerAddress& address() const { return address_; }

  // Every request so far, greetings included.
  std::vector<FakeRequest> Requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

  // The commands so far, greetings left out: "find", "getMore", ...
  std::vector<std::string> Commands() {
    std::vector<std::string> names;
    for (const FakeRequest& request : Requests()) {
      if (request.command != "isMaster") names.push_back(request.command);
    }
    return names;
  }

  int connections() const { return connections_; }

 private:
  void Serve() {
    std::vector<int> clients;
    std::vector<std::string> pending;
    for (;;) {
      std::vector<pollfd> watched{{stop_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
      for (int client : clients) watched.push_back({client, POLLIN, 0});
      if (::poll(watched.data(), watched.size(), 10000) <= 0 || watched[0].revents != 0) break;
      // Those watched this round; one accepted now is read from the next.
      const std::size_t known = clients.size();
      if (watched[1].revents != 0) {
        clients.push_back(::accept(listener_, nullptr, nullptr));
        pending.emplace_back();
        ++connections_;
      }
      for (std::size_t i = 0; i < known; ++i) {
        if (clients[i] < 0 || watched[i + 2].revents == 0) continue;
        char buffer[65536];
        const ssize_t got = ::read(clients[i], buffer, sizeof buffer);
        if (got <= 0) {
          ::close(clients[i]);
          clients[i] = -1;
          continue;
        }
        pending[i].append(buffer, static_cast<std::size_t>(got));
        if (!Answer(clients[i], pending[i])) {
          ::close(clients[i]);
          clients[i] = -1;
        }
      }
    }
    for (int client : clients) {
      if (client >= 0) ::close(client);
    }
  }

  // Answers each whole request in pending; false to close the connection.
  bool Answer(int client, std::string& pending) {
    while (pending.size() >= 16) {
      const auto length = static_cast<std::size_t>(wire::Int32At(pending, 0));
      if (length < 16 || pending.size() < length) return true;
      const FakeRequest request = Parse(pending.substr(0, length));
      pending.erase(0, length);
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
      }
      const FakeAnswer answer = answer_(request);
      if (answer.kind == FakeAnswer::Kind::kClose) return false;
      if (answer.kind == FakeAnswer::Kind::kSend) {
        (void)::send(client, answer.bytes.data(), answer.bytes.size(), MSG_NOSIGNAL);
      }
    }
    return true;
  }

  static FakeRequest Parse(const std::string& message) {
    FakeRequest request;
    request.requestId = wire::Int32At(message, 4);
    request.opCode = wire::Int32At(message, 12);
    std::size_t at = 16 + 4;
    if (request.opCode == wire::kOpMsg) {
      at += 1;  // the body's section kind
    } else {
      const std::size_t end = message.find('\0', at);
      const std::string collection = message.substr(at, end - at);
      request.database = collection.substr(0, collection.find('.'));
      at = end + 1 + 8;
    }
    request.body = message.substr(at, static_cast<std::size_t>(wire::Int32At(message, at)));
    bson_t body;
    bson_init_static(&body, reinterpret_cast<const std::uint8_t*>(request.body.data()),
                     request.body.size());
    bson_iter_t iter;
    if (bson_iter_init(&iter, &body) && bson_iter_next(&iter))
      request.command = bson_iter_key(&iter);
    if (request.command == "ismaster") request.command = "isMaster";
    if (bson_iter_init_find(&iter, &body, "$db")) request.database = bson_iter_utf8(&iter, nullptr);
    char* json = bson_as_relaxed_extended_json(&body, nullptr);
    request.json = json;
    bson_free(json);
    return request;
  }

  Answerer answer_;
  std::string directory_;
  ServerAddress address_;
  int listener_ = -1;
  int stop_[2] = {-1, -1};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<FakeRequest> requests_;
  std::atomic<int> connections_{0};
};

}  // namespace db
