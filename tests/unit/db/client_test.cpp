// The database client against a server whose every byte the test writes
// (fake_server.h): how it greets and asks at each wire version, how it
// reads cursors, and what it says of every reply it cannot trust.
#include "db/client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "db/catalog.h"
#include "db/cursor.h"
#include "fake_server.h"

namespace db {
namespace {

using std::chrono::milliseconds;

// The tests script a fake server with an answerer, a function from a request to an answer, point a
// Client at its address, and check what the client reports and often what the server recorded.
// Speaking builds servers that follow the protocol; GreetsThen builds ones that greet properly and
// then answer as a case likes. The cursor tests run a find over Batches, which deals out numbered
// documents and keeps its place between requests. Requests() lists the greeting too, so the first
// real question stands at index 1.
const std::string kPingOk = BsonBytes(BCON_NEW("ok", BCON_DOUBLE(1)));

// A server at wireVersion that answers each command in the protocol it was
// asked in, with reply(request) or, by default, {ok: 1}.
FakeServer::Answerer Speaking(int wireVersion,
                              std::function<std::string(const FakeRequest&)> reply = nullptr) {
  // The answerer outlives this call, so it captures both values by copy. The greeting goes back as
  // a legacy reply at every wire version, because the client has to greet with OP_QUERY before it
  // knows the version; later commands are answered according to their own opCode.
  return [wireVersion, reply](const FakeRequest& request) {
    if (request.command == "isMaster") {
      return FakeAnswer{FakeAnswer::Kind::kSend,
                        LegacyReply(request.requestId, {Hello(wireVersion)})};
    }
    const std::string body = reply ? reply(request) : kPingOk;
    if (request.opCode == wire::kOpMsg) {
      return FakeAnswer{FakeAnswer::Kind::kSend, MsgReply(request.requestId, body)};
    }
    return FakeAnswer{FakeAnswer::Kind::kSend, LegacyReply(request.requestId, {body})};
  };
}

// A server that greets at wire 6 and answers the first command with
// whatever answer(request) gives.
FakeServer::Answerer GreetsThen(std::function<FakeAnswer(const FakeRequest&)> answer) {
  // Every request other than isMaster reaches answer, not just the first, and answer does its own
  // framing. Wire 6 makes the client ask with OP_MSG, so a LegacyReply from here is an OP_REPLY to
  // an OP_MSG.
  return [answer](const FakeRequest& request) {
    if (request.command == "isMaster") {
      return FakeAnswer{FakeAnswer::Kind::kSend, LegacyReply(request.requestId, {Hello(6)})};
    }
    return answer(request);
  };
}

// Both limits are 300 ms, which the expected messages print as "0.3 s"; a change here has to be
// made there too.
Limits Short() {
  return Limits{milliseconds(300), milliseconds(300)};
}

TEST(Client, GreetsWithALegacyIsMasterThenAsksInTheProtocolOfTheWireVersion) {
  struct Case {
    int wireVersion;
    std::int32_t opCode;
  };
  // The switch lies between 5 and 6: OP_QUERY up to 5, OP_MSG from 6 on. 21 and 25 check that much
  // later versions still get OP_MSG.
  const Case cases[] = {{4, wire::kOpQuery}, {5, wire::kOpQuery}, {6, wire::kOpMsg},
                        {7, wire::kOpMsg},   {21, wire::kOpMsg},  {25, wire::kOpMsg}};
  for (const Case& c : cases) {
    FakeServer server(Speaking(c.wireVersion));
    Client client(server.address(), Short());
    ASSERT_TRUE(client.Ping().ok()) << c.wireVersion;
    const std::vector<FakeRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].opCode, wire::kOpQuery);
    EXPECT_EQ(requests[0].command, "isMaster");
    EXPECT_EQ(requests[0].database, "admin");
    EXPECT_EQ(requests[1].opCode, c.opCode) << c.wireVersion;
    EXPECT_EQ(requests[1].database, "admin");
    // No session is ever started.
    EXPECT_EQ(requests[1].json.find("lsid"), std::string::npos) << requests[1].json;
  }
}

TEST(Client, OneConnectionForManyRequests) {
  FakeServer server(Speaking(6));
  Client client(server.address(), Short());
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(client.Ping().ok());
  EXPECT_EQ(server.connections(), 1);
  EXPECT_EQ(server.Commands(), (std::vector<std::string>{"ping", "ping", "ping"}));
}

// Wire 3 is one below the lowest version served above. The client asks buildInfo to put a version
// in its refusal, shortening "3.0.15" to "3.0", and the ping itself is not sent.
TEST(Client, AServerOlderThan32IsRefusedBeforeAnyQuestionNamingItsVersion) {
  struct Case {
    std::string buildInfo;  // empty: buildInfo fails
    std::string message;
  };
  const Case cases[] = {
      {BsonBytes(BCON_NEW("version", BCON_UTF8("3.0.15"), "ok", BCON_DOUBLE(1))),
       "the device's database is MongoDB 3.0 (wire version 3); lanscry needs 3.2 or later"},
      {"",
       "the device's database is a MongoDB older than 3.2 (wire version 3); lanscry needs 3.2 "
       "or later"},
  };
  for (const Case& c : cases) {
    FakeServer server([&c](const FakeRequest& request) {
      if (request.command == "isMaster") {
        return FakeAnswer{FakeAnswer::Kind::kSend, LegacyReply(request.requestId, {Hello(3)})};
      }
      // An empty buildInfo becomes an {ok: 0} reply. The client must still refuse, with the
      // wording that gives no exact version, and not pass on "no such cmd" as its error.
      const std::string body =
          c.buildInfo.empty()
              ? BsonBytes(BCON_NEW("ok", BCON_DOUBLE(0), "errmsg", BCON_UTF8("no such cmd")))
              : c.buildInfo;
      return FakeAnswer{FakeAnswer::Kind::kSend, LegacyReply(request.requestId, {body})};
    });
    Client client(server.address(), Short());
    Status pinged = client.Ping();
    EXPECT_EQ(pinged.message(), c.message);
    EXPECT_EQ(pinged.exitStatus(), ExitStatus::kFailure);
    EXPECT_EQ(server.Commands(), std::vector<std::string>{"buildInfo"});
  }
}

TEST(Client, TheServersOwnErrorIsItsMessage) {
  struct Case {
    std::string reply;
    std::string message;
  };
  const auto legacy = [](const std::string& document, std::uint32_t flags) {
    return [document, flags](const FakeRequest& request) {
      return FakeAnswer{FakeAnswer::Kind::kSend, LegacyReply(request.requestId, {document}, flags)};
    };
  };
  const std::string errmsg = BsonBytes(BCON_NEW(
      "ok", BCON_DOUBLE(0), "errmsg", BCON_UTF8("not authorized"), "code", BCON_INT32(13)));
  // Here ok is an int32 and in errmsg it is a double; a zero of either type has to count as
  // failure.
  const std::string noMessage = BsonBytes(BCON_NEW("ok", BCON_INT32(0), "code", BCON_INT32(8)));
  const std::string queryFailure =
      BsonBytes(BCON_NEW("$err", BCON_UTF8("bad query"), "code", BCON_INT32(2)));
  struct Server {
    FakeServer::Answerer answer;
    std::string message;
  };
  // The flags 8 | 2 make 10, adding the failed-query bit to the 8 of the first two cases. The
  // third reply has no ok field at all, and the fourth has ok: 1.
  const Server servers[] = {
      {GreetsThen(legacy(errmsg, 8)), "not authorized"},
      {GreetsThen(legacy(noMessage, 8)),
       "the device's database reported an error without a message (code 8)"},
      // A legacy reply flagged as a failed query is an error, whatever "ok" says.
      {GreetsThen(legacy(queryFailure, 8 | 2)), "bad query"},
      {GreetsThen(legacy(BsonBytes(BCON_NEW("$err", BCON_UTF8("bad query"), "ok", BCON_DOUBLE(1))),
                         8 | 2)),
       "bad query"},
  };
  for (const Server& s : servers) {
    FakeServer server(s.answer);
    Client client(server.address(), Short());
    EXPECT_EQ(client.Ping().message(), s.message);
  }
}

// Every reply a device might send that breaks the protocol is an error that
// names the device's database and the request, never a crash.
TEST(Client, RepliesThatBreakTheProtocolAreErrorsThatSayHow) {
  // The text after this prefix tells the cases apart, so each pins the very check that rejects its
  // reply. If another check fired first, the message would differ.
  const std::string prefix =
      "the device's database sent a reply that lanscry cannot read to the ping: ";
  // The bytes go out untouched, so a case may send a frame that is malformed. The request is
  // handed over because a reply needs its requestId to get past the matching of answers and reach
  // a later check.
  const auto send = [](std::function<std::string(const FakeRequest&)> bytes) {
    return GreetsThen([bytes](const FakeRequest& request) {
      return FakeAnswer{FakeAnswer::Kind::kSend, bytes(request)};
    });
  };
  // Both strings are 16 bytes, a length field and 12 zeros, which is a whole message header. The
  // client can judge the length at once, so the case ends in the length error and not in a
  // timeout.
  std::string tooLong;
  Put32(tooLong, 48000001);
  tooLong += std::string(12, '\0');
  std::string belowHeader;
  Put32(belowHeader, 12);
  belowHeader += std::string(12, '\0');
  // A string field whose length runs past the document's end.
  const std::string invalidBson("\x0e\x00\x00\x00\x02x\x00\x64\x00\x00\x00a\x00\x00", 14);
  struct Case {
    FakeServer::Answerer answer;
    std::string message;
  };
  // The greeting is request 1 and the ping request 2, so requestId + 1 gives the "request 3, not
  // to 2" of the third case. In invalidBson the document's own length of 14 is right, but its text
  // claims 0x64, or 100, bytes. The [&] lambdas refer to the strings above, which therefore have
  // to outlive this array.
  const Case cases[] = {
      {send([&](const FakeRequest&) { return belowHeader; }),
       prefix + "a message whose length, 12 bytes, is below a header's 16"},
      {send([&](const FakeRequest&) { return tooLong; }),
       prefix + "a message of 48000001 bytes, more than the 48000000 it allows"},
      {send([](const FakeRequest& r) { return MsgReply(r.requestId + 1, kPingOk); }),
       prefix + "an answer to request 3, not to 2"},
      {send([](const FakeRequest& r) {
         std::string m = MsgReply(r.requestId, kPingOk);
         // Byte 12 is the low byte of the header's opCode, after three 4-byte fields. OP_MSG is
         // 2013, or 0x07dd; with 0xd4 in the low byte it becomes 0x07d4, which is 2004.
         m[12] = static_cast<char>(0xd4);  // 2004: a query, no reply
         return m;
       }),
       prefix + "a message of unknown kind 2004"},
      {send([](const FakeRequest& r) {
         std::string m = MsgReply(r.requestId, kPingOk);
         // A 16-byte header and 4 bytes of flags put the section's kind at byte 20.
         m[20] = '\x01';  // a document sequence
         return m;
       }),
       prefix + "an OP_MSG reply whose section is of kind 1, not a body"},
      {send([](const FakeRequest& r) { return MsgReply(r.requestId, kPingOk, 2); }),
       prefix + "an OP_MSG reply announcing more to come, which was not asked for"},
      {send([&](const FakeRequest& r) { return MsgReply(r.requestId, invalidBson); }),
       prefix + "an OP_MSG reply whose body is not valid BSON"},
      {send([&](const FakeRequest& r) { return LegacyReply(r.requestId, {invalidBson}); }),
       prefix + "an OP_REPLY whose document is not valid BSON"},
      {send([](const FakeRequest& r) { return LegacyReply(r.requestId, {}); }),
       prefix + "an OP_REPLY without a document"},
      {send([](const FakeRequest& r) {
         std::string m = MsgReply(r.requestId, kPingOk);
         // Byte 21 is the low byte of the body's own length, just past the kind. The body {ok:
         // 1.0} takes 4 + 1 + 3 + 8 + 1 = 17 bytes, while 0x7f claims 127.
         m[21] = '\x7f';  // the body claims more than there is
         return m;
       }),
       prefix + "an OP_MSG reply whose body claims 127 bytes of the 17 there are"},
  };
  for (const Case& c : cases) {
    FakeServer server(c.answer);
    Client client(server.address(), Short());
    EXPECT_EQ(client.Ping().message(), c.message);
  }
}

TEST(Client, AServersLongestMessageBoundsWhatIsRead) {
  FakeServer server([](const FakeRequest& request) {
    if (request.command == "isMaster") {
      // The second argument is the longest message the server announces. The limit in the error
      // then has to be this one and not the 48000000 of the test above.
      return FakeAnswer{FakeAnswer::Kind::kSend,
                        LegacyReply(request.requestId, {Hello(6, 100000)})};
    }
    // The whole message, as long as it claims: only the length check
    // stands between it and being read.
    std::string claim;
    Put32(claim, 100001);
    return FakeAnswer{FakeAnswer::Kind::kSend, claim + std::string(100001 - 4, '\0')};
  });
  Client client(server.address(), Short());
  EXPECT_EQ(client.Ping().message(),
            "the device's database sent a reply that lanscry cannot read to the ping: a message of "
            "100001 bytes, more than the 100000 it allows");
}

TEST(Client, ClosedAndSilentConnectionsSayWhichRequestWaited) {
  // A whole reply is 16 + 4 + 1 + 17 = 38 bytes, and these 20 end right after the flags. The
  // header is complete and its length valid, so the client goes on waiting for the other 18. The 2
  // is the ping's request id, written by hand because no request exists yet.
  std::string cutShort = MsgReply(2, kPingOk).substr(0, 20);
  struct Case {
    FakeServer::Answerer answer;
    std::string message;
  };
  // The first two answer every request alike, the greeting included. A close during the greeting
  // is reported against the ping, while silence there names the handshake.
  const Case cases[] = {
      {[](const FakeRequest&) {
         return FakeAnswer{FakeAnswer::Kind::kClose, ""};
       },
       "the device's database closed the connection before answering the ping"},
      {[](const FakeRequest&) {
         return FakeAnswer{FakeAnswer::Kind::kSilence, ""};
       },
       "the device's database did not answer the handshake of a new connection within 0.3 s"},
      {GreetsThen([](const FakeRequest&) {
         return FakeAnswer{FakeAnswer::Kind::kClose, ""};
       }),
       "the device's database closed the connection before answering the ping"},
      {GreetsThen([](const FakeRequest&) {
         return FakeAnswer{FakeAnswer::Kind::kSilence, ""};
       }),
       "the device's database did not answer the ping within 0.3 s"},
      // Half a reply, then nothing: still waiting at the limit.
      {GreetsThen([&](const FakeRequest&) {
         return FakeAnswer{FakeAnswer::Kind::kSend, cutShort};
       }),
       "the device's database did not answer the ping within 0.3 s"},
  };
  for (const Case& c : cases) {
    FakeServer server(c.answer);
    Client client(server.address(), Short());
    EXPECT_EQ(client.Ping().message(), c.message);
  }
}

TEST(Client, NothingListeningIsSaidWithTheAddress) {
  ServerAddress nowhere;
  nowhere.socketPath = "/nonexistent/lanscry/db.sock";
  // The constructor returns no status, so the failed connect has to come out of the first request.
  Client client(nowhere, Short());
  EXPECT_EQ(client.Ping().message(),
            "cannot connect to the device's database at /nonexistent/lanscry/db.sock: No such file "
            "or directory");
}

TEST(Client, DisconnectedClientFails) {
  FakeServer server(Speaking(6));
  Client client(server.address(), Short());
  ASSERT_TRUE(client.Ping().ok());
  EXPECT_TRUE(client.Disconnect().ok());
  // The server is still running, so this failure comes from the client's own state: after
  // Disconnect it does not connect again to serve a request.
  EXPECT_FALSE(client.Ping().ok());
}

// --- cursors ---------------------------------------------------------------------

std::string Numbered(int i) {
  return BsonBytes(BCON_NEW("i", BCON_INT32(i)));
}

// The range is half open: Range(0, 3) gives 0, 1 and 2, and equal bounds give the empty batch of a
// find without results.
std::vector<std::string> Range(int from, int to) {
  std::vector<std::string> documents;
  for (int i = from; i < to; ++i) documents.push_back(Numbered(i));
  return documents;
}

// A server whose find gives documents 0..total in batches of batch, the
// cursor id being id until the last batch.
FakeServer::Answerer Batches(int wireVersion, int total, int batch, std::int64_t id) {
  // The place reached sits behind a shared pointer because copying a std::function copies its
  // captures, and every copy has to go on from the same place. It is never reset, so one answerer
  // serves one find.
  auto next = std::make_shared<int>(0);
  return Speaking(wireVersion, [=](const FakeRequest& request) {
    if (request.command != "find" && request.command != "getMore") return kPingOk;
    const int from = *next;
    // With total 7 and batch 3 the slices are 0 to 3, 3 to 6 and 6 to 7. A batchSize in the
    // request is not looked at.
    const int to = std::min(total, from + batch);
    *next = to;
    const char* key = request.command == "find" ? "firstBatch" : "nextBatch";
    // An id of 0 tells the client that the result is complete. It comes with the batch that
    // reaches total, so 3 documents in batches of 3 are finished by the find alone.
    return CursorReply(to == total ? 0 : id, "ace.user", key, Range(from, to));
  });
}

// parsed borrows the view's bytes without copying them. A document without "i" gives -1, which the
// numbered documents here do not use.
int Index(std::string_view document) {
  bson_t parsed;
  bson_init_static(&parsed, reinterpret_cast<const std::uint8_t*>(document.data()),
                   document.size());
  bson_iter_t iter;
  return bson_iter_init_find(&iter, &parsed, "i") ? bson_iter_int32(&iter) : -1;
}

// The first name is what error messages call the request. The cursor sends its getMore and
// killCursors through client, the latter when it is destroyed, so client has to outlive it.
Cursor FindOn(Client& client) {
  return Cursor(client, "ace", BsonDocument(BCON_NEW("find", BCON_UTF8("user"))),
                CursorNames{"the find on ace.user", "ace.user"});
}

TEST(Cursor, EveryDocumentOnceInOrderAcrossBatchesAtEveryProtocol) {
  for (const int wireVersion : {4, 6}) {
    // The totals surround the batch size of 3: no documents, part of a batch, exactly one batch,
    // one document over, and 7 for a third batch.
    for (const int total : {0, 1, 3, 4, 5, 7}) {
      FakeServer server(Batches(wireVersion, total, 3, 77));
      Client client(server.address(), Short());
      std::vector<int> seen;
      {
        // The block destroys the cursor before the commands are counted, so a killCursors from its
        // destructor would show up in the list.
        Cursor cursor = FindOn(client);
        std::string_view document;
        while (cursor.Next(&document)) seen.push_back(Index(document));
        ASSERT_TRUE(cursor.Error().ok()) << cursor.Error().message();
      }
      std::vector<int> want;
      for (int i = 0; i < total; ++i) want.push_back(i);
      EXPECT_EQ(seen, want) << "wire " << wireVersion << ", " << total << " documents";
      // A result read to its end leaves nothing to kill.
      const std::vector<std::string> commands = server.Commands();
      EXPECT_EQ(std::count(commands.begin(), commands.end(), "killCursors"), 0);
      // The find brings the first 3 and each getMore up to 3 more: 4 or 5 documents take one
      // getMore, and 7 take (7 - 1) / 3 = 2.
      EXPECT_EQ(std::count(commands.begin(), commands.end(), "getMore"),
                total <= 3 ? 0 : (total - 1) / 3);
    }
  }
}

TEST(Cursor, LaterBatchesNameTheWholeSixtyFourBitIdAndTheBatchSizeAsked) {
  // The id needs more than 32 bits, and as an odd number above 2^53 it has no exact double, so
  // cutting it or passing it through a double would change the digits in the request.
  const std::int64_t id = 0x123456789abcdefLL;
  FakeServer server(Batches(6, 5, 2, id));
  Client client(server.address(), Short());
  Cursor cursor = FindOn(client);
  std::string_view document;
  ASSERT_TRUE(cursor.Next(&document));
  cursor.SetBatchSize(2);
  while (cursor.Next(&document)) {
  }
  ASSERT_TRUE(cursor.Error().ok()) << cursor.Error().message();
  const std::vector<FakeRequest> requests = server.Requests();
  // These are the greeting, the find and two getMores, since 5 documents in batches of 2 come as
  // 2, 2 and 1. Index 2 is the first getMore, sent after SetBatchSize.
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[2].json,
            "{ \"getMore\" : 81985529216486895, \"collection\" : \"user\", \"batchSize\" : 2, "
            "\"$db\" : \"ace\" }");
}

TEST(Cursor, ACursorLetGoBeforeItsEndIsKilled) {
  // This is 2^32 + 1, so an id cut to 32 bits would name cursor 1 instead.
  const std::int64_t id = 0x100000001LL;
  FakeServer server(Batches(6, 9, 3, id));
  Client client(server.address(), Short());
  {
    // The first batch brings 3 of the 9 documents, so the server's cursor is still open when the
    // block ends, and the destructor has to send the killCursors.
    Cursor cursor = FindOn(client);
    std::string_view document;
    ASSERT_TRUE(cursor.Next(&document));
  }
  const std::vector<FakeRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[2].json,
            "{ \"killCursors\" : \"user\", \"cursors\" : [ 4294967297 ], \"$db\" : \"ace\" }");
}

TEST(Cursor, AFailedLaterBatchSaysHowFarItGot) {
  // The find leaves cursor 5 open, so after its 3 documents the client has to ask for more and
  // gets the error. The documents already received are handed out first.
  FakeServer server(Speaking(6, [](const FakeRequest& request) {
    if (request.command == "find") return CursorReply(5, "ace.user", "firstBatch", Range(0, 3));
    return BsonBytes(BCON_NEW("ok", BCON_DOUBLE(0), "errmsg", BCON_UTF8("cursor id 5 not found"),
                              "code", BCON_INT32(43)));
  }));
  Client client(server.address(), Short());
  Cursor cursor = FindOn(client);
  std::string_view document;
  int seen = 0;
  while (cursor.Next(&document)) ++seen;
  EXPECT_EQ(seen, 3);
  EXPECT_EQ(cursor.Error().message(), "cursor id 5 not found");
}

TEST(Cursor, ABatchOfSomethingElseIsAnError) {
  FakeServer server(Speaking(6, [](const FakeRequest&) {
    return BsonBytes(BCON_NEW("cursor", "{", "id", BCON_INT64(0), "ns", BCON_UTF8("ace.user"),
                              "firstBatch", "[", BCON_INT32(1), "]", "}", "ok", BCON_DOUBLE(1)));
  }));
  Client client(server.address(), Short());
  Cursor cursor = FindOn(client);
  std::string_view document;
  // Next returns false at the end of a result and on failure alike, so only Error() tells a broken
  // batch from an empty one.
  EXPECT_FALSE(cursor.Next(&document));
  EXPECT_EQ(cursor.Error().message(),
            "the device's database sent a reply that lanscry cannot read to the find on ace.user: "
            "a batch holding something other than whole documents");
}

TEST(Catalog, ListCollectionsAsksForNamesOnlyWhereTheServerKnowsHow) {
  for (const int wireVersion : {4, 5, 6, 7, 21}) {
    FakeServer server(Speaking(wireVersion, [](const FakeRequest&) {
      return CursorReply(0, "ace.$cmd.listCollections", "firstBatch",
                         {BsonBytes(BCON_NEW("name", BCON_UTF8("user"), "type",
                                             BCON_UTF8("collection"), "options", "{", "}"))});
    }));
    Client client(server.address(), Short());
    Result<std::vector<std::string>> names = ListCollectionNames(client, "ace");
    ASSERT_TRUE(names.ok()) << names.status().message();
    EXPECT_EQ(names.value(), std::vector<std::string>{"user"});
    // The reply's cursor id of 0 ends the listing at once, so the last request recorded is the
    // listing itself.
    const std::string json = server.Requests().back().json;
    // This checks both sides: nameOnly has to be absent at 4, 5 and 6 and present at 7 and 21.
    EXPECT_EQ(json.find("nameOnly") != std::string::npos, wireVersion >= 7) << json;
  }
}

TEST(Catalog, ListDatabasesReadsNamesAndSizes) {
  FakeServer server(Speaking(6, [](const FakeRequest&) {
    // One size is a double and the other an int64, and both have to be read. The databases come in
    // one plain array, with no cursor to follow.
    return BsonBytes(BCON_NEW("databases", "[", "{", "name", BCON_UTF8("ace"), "sizeOnDisk",
                              BCON_DOUBLE(83e6), "}", "{", "name", BCON_UTF8("local"), "sizeOnDisk",
                              BCON_INT64(8192), "}", "]", "ok", BCON_DOUBLE(1)));
  }));
  Client client(server.address(), Short());
  Result<std::vector<DatabaseEntry>> databases = ListDatabases(client);
  ASSERT_TRUE(databases.ok()) << databases.status().message();
  ASSERT_EQ(databases.value().size(), 2u);
  EXPECT_EQ(databases.value()[0].name, "ace");
  EXPECT_EQ(databases.value()[0].sizeOnDisk, 83000000);
  EXPECT_EQ(databases.value()[1].sizeOnDisk, 8192);
}

}  // namespace
}  // namespace db
