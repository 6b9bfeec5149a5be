#include "db/client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "../support/closed_port.h"

namespace db {
namespace {

TEST(Client, UnparsableConnectionStringSaysWhy) {
  Result<std::unique_ptr<Client>> client = Client::Connect("mongodb://127.0.0.1:0/");
  ASSERT_FALSE(client.ok());
  EXPECT_EQ(client.status().message(), "error parsing uri: Invalid host string in URI");
}

TEST(Client, ConnectsLazilyAndPassesPingErrorsOn) {
  int port = ClosedPort();
  Result<std::unique_ptr<Client>> client =
      Client::Connect("mongodb://127.0.0.1:" + std::to_string(port) + "/");
  ASSERT_TRUE(client.ok()) << client.status().message();
  Status pinged = client.value()->Ping();
  ASSERT_FALSE(pinged.ok());
  // libmongoc's own text, unchanged.
  EXPECT_EQ(pinged.message().rfind("No suitable servers found", 0), 0u) << pinged.message();
  EXPECT_NE(pinged.message().find("127.0.0.1:" + std::to_string(port)), std::string::npos);
  EXPECT_TRUE(client.value()->Disconnect().ok());
  EXPECT_EQ(client.value()->handle(), nullptr);
  EXPECT_FALSE(client.value()->Ping().ok());
}

}  // namespace
}  // namespace db
