// What the keeper's tests share: the device's hello and its
// database's answers, a command at the other end of a socket pair, and a
// pool whose first greeting is answered.
#pragma once

#include <bson/bson.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/descriptor.h"
#include "base/readiness.h"
#include "fake_device.h"
#include "keep/channel_pool.h"
#include "keep/command_socket.h"
#include "keep/wire.h"
#include "wire/message.h"

namespace keep {

inline std::string BsonBytes(bson_t* document) {
  std::string bytes(reinterpret_cast<const char*>(bson_get_data(document)), document->len);
  bson_destroy(document);
  return bytes;
}

inline std::string DeviceHello() {
  return BsonBytes(
      BCON_NEW("ismaster", BCON_BOOL(true), "maxWireVersion", BCON_INT32(8), "ok", BCON_DOUBLE(1)));
}

inline std::string OkDocument() {
  return BsonBytes(BCON_NEW("ok", BCON_DOUBLE(1)));
}

// A command's question as a legacy query: one the keeper passes on.
inline std::string PingQuestion(std::int32_t requestId) {
  bson_t* ping = BCON_NEW("ping", BCON_INT32(1));
  std::string message = wire::QueryMessage(requestId, "admin", *ping);
  bson_destroy(ping);
  return message;
}

// The whole messages in bytes, in order.
inline std::vector<std::string> MessagesIn(std::string_view bytes) {
  std::vector<std::string> messages;
  while (std::optional<wire::MessageHeader> header = wire::ReadHeader(bytes)) {
    const auto length = static_cast<std::size_t>(header->length);
    if (bytes.size() < length) break;
    messages.emplace_back(bytes.substr(0, length));
    bytes.remove_prefix(length);
  }
  return messages;
}

// The device's database answers each whole request on channel that it has
// not answered yet with document.
inline void AnswerRequests(FakeChannelState& channel, std::string_view document) {
  for (const std::string& request :
       MessagesIn(std::string_view(channel.sent).substr(channel.answered))) {
    channel.toKeeper += wire::ReplyMessage(wire::ReadHeader(request)->requestId, document);
    channel.answered += request.size();
  }
}

// A command's end of a connection to the keeper; the keeper's end is
// Keeper().
class CommandEnd {
 public:
  CommandEnd() {
    int ends[2] = {-1, -1};
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    command_ = Descriptor(ends[0]);
    keeper_ = Descriptor(ends[1]);
    EXPECT_TRUE(SetNonBlocking(keeper_.get()));
    EXPECT_TRUE(SetNonBlocking(command_.get()));
  }

  // The keeper's end, once.
  CommandSocket Keeper() { return CommandSocket(std::move(keeper_)); }

  void Send(std::string_view bytes) {
    ASSERT_EQ(::send(command_.get(), bytes.data(), bytes.size(), 0),
              static_cast<ssize_t>(bytes.size()));
  }

  // What the keeper has written and the command not read yet.
  std::string Received() {
    std::string bytes;
    char buffer[4096];
    ssize_t n;
    while ((n = ::recv(command_.get(), buffer, sizeof buffer, 0)) > 0) {
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ended_ = n == 0;
    return bytes;
  }
  // Whether the last Received met the end of the connection.
  bool Ended() const { return ended_; }

  void Close() { command_ = Descriptor(); }

 private:
  Descriptor command_;
  Descriptor keeper_;
  bool ended_ = false;
};

// A pool on device whose first greeting, on the login's channel, the device
// has answered: the login's channel waits idle.
inline void AnswerFirstGreeting(ChannelPool& pool, FakeDevice& device) {
  pool.Tend();
  AnswerRequests(*device.channels[0], DeviceHello());
  pool.Tend();
  ASSERT_TRUE(pool.hello());
  ASSERT_EQ(pool.idle(), 1u);
}

}  // namespace keep
