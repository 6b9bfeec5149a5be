// A request's failure is called a wait only when it waited the whole limit, and a
// closed connection only where the library's words say the connection ended.
#include "db/reply_wait.h"

#include <gtest/gtest.h>
#include <mongoc/mongoc.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace db {
namespace {

bson_error_t LibraryError(const char* message) {
  bson_error_t error{};
  std::strncpy(error.message, message, sizeof error.message - 1);
  return error;
}

class ReplyWait : public testing::Test {
 protected:
  void SetUp() override { ::setenv("LANSCRY_TEST_REPLY_TIMEOUT_MS", "2000", 1); }
  void TearDown() override { ::unsetenv("LANSCRY_TEST_REPLY_TIMEOUT_MS"); }
};

TEST_F(ReplyWait, WholeLimitIsToldBeforeTheLibrarysWords) {
  struct Case {
    std::chrono::milliseconds waited;
    std::string message;
  };
  const std::string library = "socket error or timeout";
  const std::string told = "the device's database did not answer the find on ace.user within 2 s: ";
  // The library gives up at the limit by its own clock: from 95% of it on
  // it is the limit; anything sooner is another failure.
  const Case cases[] = {
      {std::chrono::milliseconds(0), library},
      {std::chrono::milliseconds(1899), library},
      {std::chrono::milliseconds(1900), told + library},
      {std::chrono::milliseconds(2000), told + library},
      {std::chrono::milliseconds(60000), told + library},
  };
  for (const Case& c : cases) {
    Status failed = RequestFailed(LibraryError(library.c_str()), "the find on ace.user", c.waited);
    EXPECT_FALSE(failed.ok());
    EXPECT_FALSE(failed.usage());
    EXPECT_EQ(failed.message(), c.message) << c.waited.count();
  }
}

bson_error_t LibraryError(std::uint32_t domain, const std::string& message) {
  bson_error_t error = LibraryError(message.c_str());
  error.domain = domain;
  return error;
}

// libmongoc's texts, as it words them.
const std::string kSocketFailed =
    "Failed to send \"find\" command with database \"ace\": Failed to read 4 bytes: socket error "
    "or timeout";
const std::string kHelloClosed =
    "No suitable servers found (`serverSelectionTryOnce` set): [Server closed connection. calling "
    "hello on '127.0.0.1:40000']";
const std::string kHelloTimedOut =
    "No suitable servers found (`serverSelectionTryOnce` set): [socket timeout calling hello on "
    "'127.0.0.1:40000']";
const std::string kHelloRefused =
    "No suitable servers found (`serverSelectionTryOnce` set): [connection refused calling hello "
    "on '127.0.0.1:40000']";
const std::string kServerSaid = "find failed by the fault test";

class FailedRequest : public testing::Test {
 protected:
  // A handshake limit above the reply limit, so that each case says which
  // limit it was measured against.
  void SetUp() override {
    ::setenv("LANSCRY_TEST_REPLY_TIMEOUT_MS", "2000", 1);
    ::setenv("LANSCRY_TEST_HANDSHAKE_TIMEOUT_MS", "3000", 1);
  }
  void TearDown() override {
    ::unsetenv("LANSCRY_TEST_REPLY_TIMEOUT_MS");
    ::unsetenv("LANSCRY_TEST_HANDSHAKE_TIMEOUT_MS");
  }
};

TEST_F(FailedRequest, SaysHowItFailedBeforeTheLibrarysWords) {
  struct Case {
    std::uint32_t domain;
    std::string library;
    std::chrono::milliseconds waited;
    std::string told;  // what comes before the library's words; empty: nothing does
  };
  const std::string closed =
      "the device's database closed the connection before answering the find on ace.user: ";
  const std::string replyLimit =
      "the device's database did not answer the find on ace.user within 2 s: ";
  const std::string handshakeLimit =
      "the device's database did not answer the handshake of a new connection within 3 s: ";
  const std::chrono::milliseconds none(0);
  const Case cases[] = {
      // A read or write that failed on the connection: closed, unless it
      // took the whole reply limit.
      {MONGOC_ERROR_STREAM, kSocketFailed, none, closed},
      {MONGOC_ERROR_STREAM, kSocketFailed, std::chrono::milliseconds(1899), closed},
      {MONGOC_ERROR_STREAM, kSocketFailed, std::chrono::milliseconds(1900), replyLimit},
      // The handshake: measured against its own limit, never the reply's,
      // and said to be closed only where the library says so.
      {MONGOC_ERROR_SERVER_SELECTION, kHelloClosed, none, closed},
      {MONGOC_ERROR_SERVER_SELECTION, kHelloClosed, std::chrono::milliseconds(2500), closed},
      {MONGOC_ERROR_SERVER_SELECTION, kHelloTimedOut, std::chrono::milliseconds(2849), ""},
      {MONGOC_ERROR_SERVER_SELECTION, kHelloTimedOut, std::chrono::milliseconds(2850),
       handshakeLimit},
      {MONGOC_ERROR_SERVER_SELECTION, kHelloRefused, none, ""},
      // The server's own error says why.
      {MONGOC_ERROR_SERVER, kServerSaid, none, ""},
      {MONGOC_ERROR_SERVER, kServerSaid, std::chrono::milliseconds(2000), replyLimit},
  };
  for (const Case& c : cases) {
    Status failed =
        RequestFailed(LibraryError(c.domain, c.library), "the find on ace.user", c.waited);
    EXPECT_FALSE(failed.ok());
    EXPECT_FALSE(failed.usage());
    EXPECT_EQ(failed.message(), c.told + c.library)
        << "domain " << c.domain << ", " << c.waited.count() << " ms";
  }
}

TEST(ReplyWaitLimit, DefaultAndTestSettingAndText) {
  ::unsetenv("LANSCRY_TEST_REPLY_TIMEOUT_MS");
  EXPECT_EQ(ReplyTimeout(), std::chrono::milliseconds(300000));
  EXPECT_EQ(LimitText(ReplyTimeout()), "300 s");
  EXPECT_EQ(LimitText(std::chrono::milliseconds(1500)), "1.5 s");
}

TEST(HandshakeLimit, DefaultAndTestSetting) {
  ::unsetenv("LANSCRY_TEST_HANDSHAKE_TIMEOUT_MS");
  EXPECT_EQ(HandshakeTimeout(), std::chrono::milliseconds(10000));
  ::setenv("LANSCRY_TEST_HANDSHAKE_TIMEOUT_MS", "1500", 1);
  EXPECT_EQ(HandshakeTimeout(), std::chrono::milliseconds(1500));
  ::unsetenv("LANSCRY_TEST_HANDSHAKE_TIMEOUT_MS");
}

}  // namespace
}  // namespace db
