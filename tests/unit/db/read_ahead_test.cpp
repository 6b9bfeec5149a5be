/*
 * Checks reading a cursor ahead of the code that takes its documents. The first tests drive
 * Handover, the bounded queue between a producer and a consumer, with plain values: Put and Close
 * on one side, Take, Stop and End on the other. The later ones run ReadAhead on a real Client and
 * Cursor against a FakeServer, whose answers decide how many batches there are and how the result
 * ends. Documents must arrive once and in order, and the first error must come back as the result.
 */
#include "db/read_ahead.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "db/client.h"
#include "db/cursor.h"
#include "db/handover.h"
#include "fake_server.h"

namespace db {
namespace {

TEST(Handover, BatchesInOrderThenHowTheWorkEnded) {
  Handover<std::string> handover(100);
  EXPECT_FALSE(handover.ConsumerWaits());
  // The costs 3 and 97 come to exactly the limit of 100, so neither Put has to wait. On a single
  // thread a Put that waited would hang the test, as no one is there to take.
  ASSERT_TRUE(handover.Put("one", 3));
  // A batch costlier than the limit still goes, when nothing is queued.
  ASSERT_TRUE(handover.Put("two", 97));
  // Closing does not drop what is queued: both batches still come out, and only then does Take
  // return false and End tell the status.
  handover.Close(Status::Error("cursor error"));
  std::string batch;
  ASSERT_TRUE(handover.Take(batch));
  EXPECT_EQ(batch, "one");
  ASSERT_TRUE(handover.Take(batch));
  EXPECT_EQ(batch, "two");
  EXPECT_FALSE(handover.Take(batch));
  EXPECT_EQ(handover.End().message(), "cursor error");
}

// The costs add up to 2 of 10, so the second Put is refused because of Stop and not for lack of
// room.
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
    // Ends the consumer's loop: without it Take would wait for more after the last batch.
    handover.Close(Status::Ok());
  });
  std::vector<int> taken;
  int batch = 0;
  while (handover.Take(batch)) taken.push_back(batch);
  // Joined before the checks, because a failed ASSERT returns from the test and destroying a
  // thread still joinable ends the whole program.
  producer.join();
  ASSERT_EQ(taken.size(), 10000u);
  for (int i = 0; i < 10000; ++i) ASSERT_EQ(taken[i], i);
  EXPECT_TRUE(handover.End().ok());
}

// A consumer that stops early frees a producer waiting at the limit.
TEST(Handover, StoppingReleasesAWaitingProducer) {
  // With a limit of 1 and no further Take, the producer soon waits inside Put. Stop has to wake it
  // with false, or the join below would never return.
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

// A result of `count` documents {"i": n, "pad": text} that a server gives
// in batches of 100, and a cursor on it.
class ReadAheadTest : public ::testing::Test {
 protected:
  void Serve(int count, std::size_t padding) {
    const std::string pad(padding, 'p');
    // Shared, because the answer function is copyable and its copies must go on from one count;
    // the pointer also lets a lambda that is not mutable advance it. Each call of Serve starts
    // again at 0.
    auto next = std::make_shared<int>(0);
    server_ = std::make_unique<FakeServer>([=](const FakeRequest& request) {
      if (request.command == "isMaster") {
        return FakeAnswer{FakeAnswer::Kind::kSend, LegacyReply(request.requestId, {Hello(6)})};
      }
      std::vector<std::string> batch;
      for (; *next < count && batch.size() < 100; ++*next) {
        batch.push_back(BsonBytes(BCON_NEW("i", BCON_INT32(*next), "pad", BCON_UTF8(pad.c_str()))));
      }
      const char* key = request.command == "find" ? "firstBatch" : "nextBatch";
      // A cursor id other than 0 makes the client ask for more; 0 says this was the last batch.
      // For 3000 documents the thirtieth batch brings the count to 3000 and carries 0, so no empty
      // batch follows. For a count of 0 the first reply is already the last.
      return FakeAnswer{
          FakeAnswer::Kind::kSend,
          MsgReply(request.requestId, CursorReply(*next == count ? 0 : 9, "db.coll", key, batch))};
    });
    client_ = std::make_unique<Client>(server_->address());
  }

  std::unique_ptr<Cursor> Result(int count, std::size_t padding) {
    Serve(count, padding);
    return std::make_unique<Cursor>(*client_, "db",
                                    BsonDocument(BCON_NEW("find", BCON_UTF8("coll"))),
                                    CursorNames{"the find on db.coll", "db.coll"});
  }

  std::unique_ptr<FakeServer> server_;
  std::unique_ptr<Client> client_;
};

// Gives -1 when "i" is missing, which matches no document's number, as those start at 0.
int Index(const bson_t& document) {
  bson_iter_t iter;
  if (!bson_iter_init_find(&iter, &document, "i")) return -1;
  return bson_iter_int32(&iter);
}

TEST_F(ReadAheadTest, EveryDocumentInOrder) {
  // A limit below one document's size: the reader hands over one at a time.
  for (const std::size_t ahead : {kReadAheadBytes, std::size_t{1}}) {
    // Each round gets a new server and so a new count; a second cursor on the old one would find
    // no documents left.
    std::unique_ptr<Cursor> cursor = Result(3000, 500);
    std::vector<int> seen;
    Status read = ReadAhead(
        *cursor,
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

// The documents numbered 0 to 1000 make 1001 calls. The count shows that none is handed over after
// the error, though the batch holding number 1000 has 99 more.
TEST_F(ReadAheadTest, TakesErrorEndsTheWalk) {
  std::unique_ptr<Cursor> cursor = Result(3000, 500);
  int taken = 0;
  Status read = ReadAhead(*cursor, [&taken](const bson_t& document) {
    ++taken;
    return Index(document) == 1000 ? Status::Error("write: No space left on device") : Status::Ok();
  });
  EXPECT_EQ(read.message(), "write: No space left on device");
  EXPECT_EQ(taken, 1001);
}

TEST_F(ReadAheadTest, NoDocuments) {
  std::unique_ptr<Cursor> cursor = Result(0, 0);
  int taken = 0;
  Status read = ReadAhead(*cursor, [&taken](const bson_t&) {
    ++taken;
    return Status::Ok();
  });
  EXPECT_TRUE(read.ok()) << read.message();
  EXPECT_EQ(taken, 0);
}

// The greeting must still succeed, or the client would fail before it sends the find. The refusal
// comes in the find's own reply, as "ok" 0, and since the callback returns Ok the error can only
// be the cursor's.
TEST_F(ReadAheadTest, TheCursorsErrorComesLast) {
  server_ = std::make_unique<FakeServer>([](const FakeRequest& request) {
    if (request.command == "isMaster") {
      return FakeAnswer{FakeAnswer::Kind::kSend, LegacyReply(request.requestId, {Hello(6)})};
    }
    return FakeAnswer{FakeAnswer::Kind::kSend,
                      MsgReply(request.requestId, BsonBytes(BCON_NEW("ok", BCON_DOUBLE(0), "errmsg",
                                                                     BCON_UTF8("not authorized"),
                                                                     "code", BCON_INT32(13))))};
  });
  client_ = std::make_unique<Client>(server_->address());
  Cursor cursor(*client_, "db", BsonDocument(BCON_NEW("find", BCON_UTF8("coll"))),
                CursorNames{"the find on db.coll", "db.coll"});
  Status read = ReadAhead(cursor, [](const bson_t&) { return Status::Ok(); });
  EXPECT_EQ(read.message(), "not authorized");
}

}  // namespace
}  // namespace db
