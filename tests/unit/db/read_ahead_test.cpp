#include "db/read_ahead.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "../support/closed_port.h"
#include "db/client.h"
#include "db/cursor.h"
#include "db/handover.h"

namespace db {
namespace {

TEST(Handover, BatchesInOrderThenHowTheWorkEnded) {
  Handover<std::string> handover(100);
  EXPECT_FALSE(handover.ConsumerWaits());
  ASSERT_TRUE(handover.Put("one", 3));
  // A batch costlier than the limit still goes, when nothing is queued.
  ASSERT_TRUE(handover.Put("two", 97));
  handover.Close(Status::Error("cursor error"));
  std::string batch;
  ASSERT_TRUE(handover.Take(batch));
  EXPECT_EQ(batch, "one");
  ASSERT_TRUE(handover.Take(batch));
  EXPECT_EQ(batch, "two");
  EXPECT_FALSE(handover.Take(batch));
  EXPECT_EQ(handover.End().message(), "cursor error");
}

TEST(Handover, NothingIsPutOnceTheConsumerStopped) {
  Handover<int> handover(10);
  ASSERT_TRUE(handover.Put(1, 1));
  handover.Stop();
  EXPECT_FALSE(handover.Put(2, 1));
}

// A producer far ahead of its consumer waits at the limit; every batch
// arrives once, in order, whichever thread runs when.
TEST(Handover, ProducerAndConsumerOnTwoThreads) {
  Handover<int> handover(5);
  std::thread producer([&handover] {
    for (int i = 0; i < 10000; ++i) {
      if (!handover.Put(i, 1)) return;
    }
    handover.Close(Status::Ok());
  });
  std::vector<int> taken;
  int batch = 0;
  while (handover.Take(batch)) taken.push_back(batch);
  producer.join();
  ASSERT_EQ(taken.size(), 10000u);
  for (int i = 0; i < 10000; ++i) ASSERT_EQ(taken[i], i);
  EXPECT_TRUE(handover.End().ok());
}

// A consumer that stops early frees a producer waiting at the limit.
TEST(Handover, StoppingReleasesAWaitingProducer) {
  Handover<int> handover(1);
  std::thread producer([&handover] {
    for (int i = 0; handover.Put(i, 1); ++i) {
    }
  });
  int batch = -1;
  ASSERT_TRUE(handover.Take(batch));
  EXPECT_EQ(batch, 0);
  handover.Stop();
  producer.join();
}

class ReadAheadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Result<std::unique_ptr<Client>> client =
        Client::Connect("mongodb://127.0.0.1:" + std::to_string(ClosedPort()) + "/");
    ASSERT_TRUE(client.ok()) << client.status().message();
    client_ = std::move(client).value();
  }

  // A cursor over a finished result of `count` documents {"i": n, "pad":
  // text}, as a server's complete first reply gives one.
  Cursor FinishedResult(int count, std::size_t padding) {
    bson_t* reply = bson_new();
    bson_t cursor, batch;
    bson_append_document_begin(reply, "cursor", -1, &cursor);
    bson_append_int64(&cursor, "id", -1, 0);
    bson_append_utf8(&cursor, "ns", -1, "db.coll", -1);
    bson_append_array_begin(&cursor, "firstBatch", -1, &batch);
    const std::string pad(padding, 'p');
    for (int i = 0; i < count; ++i) {
      bson_t document;
      const std::string index = std::to_string(i);
      bson_append_document_begin(&batch, index.c_str(), -1, &document);
      bson_append_int32(&document, "i", -1, i);
      bson_append_utf8(&document, "pad", -1, pad.c_str(), -1);
      bson_append_document_end(&batch, &document);
    }
    bson_append_array_end(&cursor, &batch);
    bson_append_document_end(reply, &cursor);
    bson_append_double(reply, "ok", -1, 1);
    return Cursor(
        mongoc_cursor_new_from_command_reply_with_opts(client_->handle(), reply, nullptr));
  }

  std::unique_ptr<Client> client_;
};

int Index(const bson_t& document) {
  bson_iter_t iter;
  if (!bson_iter_init_find(&iter, &document, "i")) return -1;
  return bson_iter_int32(&iter);
}

TEST_F(ReadAheadTest, EveryDocumentInOrder) {
  // A limit below one document's size: the reader hands over one at a time.
  for (const std::size_t ahead : {kReadAheadBytes, std::size_t{1}}) {
    Cursor cursor = FinishedResult(3000, 500);
    std::vector<int> seen;
    Status read = ReadAhead(
        cursor.get(),
        [&seen](const bson_t& document) {
          seen.push_back(Index(document));
          return Status::Ok();
        },
        ahead);
    ASSERT_TRUE(read.ok()) << read.message();
    ASSERT_EQ(seen.size(), 3000u);
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(seen[i], i);
  }
}

TEST_F(ReadAheadTest, TakesErrorEndsTheWalk) {
  Cursor cursor = FinishedResult(3000, 500);
  int taken = 0;
  Status read = ReadAhead(cursor.get(), [&taken](const bson_t& document) {
    ++taken;
    return Index(document) == 1000 ? Status::Error("write: No space left on device") : Status::Ok();
  });
  EXPECT_EQ(read.message(), "write: No space left on device");
  EXPECT_EQ(taken, 1001);
}

TEST_F(ReadAheadTest, NoDocuments) {
  Cursor cursor = FinishedResult(0, 0);
  int taken = 0;
  Status read = ReadAhead(cursor.get(), [&taken](const bson_t&) {
    ++taken;
    return Status::Ok();
  });
  EXPECT_TRUE(read.ok()) << read.message();
  EXPECT_EQ(taken, 0);
}

TEST_F(ReadAheadTest, TheCursorsErrorComesLast) {
  bson_t* reply =
      BCON_NEW("ok", BCON_DOUBLE(0), "errmsg", BCON_UTF8("not authorized"), "code", BCON_INT32(13));
  Cursor cursor(mongoc_cursor_new_from_command_reply_with_opts(client_->handle(), reply, nullptr));
  Status read = ReadAhead(cursor.get(), [](const bson_t&) { return Status::Ok(); });
  ASSERT_FALSE(read.ok());
  // The client's own message, whatever it words it as.
  bson_error_t error;
  ASSERT_TRUE(mongoc_cursor_error(cursor.get(), &error));
  EXPECT_EQ(read.message(), error.message);
}

}  // namespace
}  // namespace db
