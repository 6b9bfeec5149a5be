// A request's failure is called a wait only when it waited the whole limit.
#include "db/reply_wait.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>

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

TEST(ReplyWaitLimit, DefaultAndTestSettingAndText) {
  ::unsetenv("LANSCRY_TEST_REPLY_TIMEOUT_MS");
  EXPECT_EQ(ReplyTimeout(), std::chrono::milliseconds(300000));
  EXPECT_EQ(LimitText(ReplyTimeout()), "300 s");
  EXPECT_EQ(LimitText(std::chrono::milliseconds(1500)), "1.5 s");
}

}  // namespace
}  // namespace db
