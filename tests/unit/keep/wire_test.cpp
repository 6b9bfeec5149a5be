/*
 * Checks the reading and writing of wire protocol messages: headers, the opening handshake with
 * its answer, and the tally of replies still owed on a connection. Message and Query lay out raw
 * bytes through Put32, so those inputs don't rest on the code under test, and Bson supplies the
 * documents that go into them. The Turns tests feed both directions of a conversation into one
 * object, then ask Settled whether the connection can serve again.
 */
#include "keep/wire.h"

#include <bson/bson.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace keep {
namespace {

// Writes the lowest byte first whatever the machine's own byte order, so 300 goes out as 2c 01 00
// 00.
void Put32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// A message of opCode whose body starts with flags, padded to size bytes.
std::string Message(std::int32_t opCode, std::uint32_t flags, std::size_t size = 40,
                    std::int32_t requestId = 7) {
  // The length field and the string's real length both come from size, so they agree. A size under
  // 20 cuts off flags already written: with 16 only the header is left.
  std::string message;
  Put32(message, static_cast<std::uint32_t>(size));
  Put32(message, static_cast<std::uint32_t>(requestId));
  Put32(message, 0);
  Put32(message, static_cast<std::uint32_t>(opCode));
  Put32(message, flags);
  message.resize(size, 'x');
  return message;
}

// Takes ownership of document and frees it, so a BCON_NEW result can be passed straight in. The
// length is given explicitly because BSON contains zero bytes.
std::string Bson(bson_t* document) {
  std::string bytes(reinterpret_cast<const char*>(bson_get_data(document)), document->len);
  bson_destroy(document);
  return bytes;
}

// A legacy query of document on collection.
std::string Query(const std::string& collection, const std::string& document,
                  std::uint32_t flags = 4, std::int32_t requestId = 9) {
  std::string body;
  Put32(body, flags);
  body += collection;
  body.push_back('\0');
  Put32(body, 0);
  Put32(body, static_cast<std::uint32_t>(-1));
  body += document;
  std::string message;
  // The length counts the 16 header bytes too, so it can be written only once the body is
  // complete.
  Put32(message, static_cast<std::uint32_t>(16 + body.size()));
  Put32(message, static_cast<std::uint32_t>(requestId));
  Put32(message, 0);
  Put32(message, 2004);
  return message + body;
}

std::string IsMaster() {
  return Bson(BCON_NEW("isMaster", BCON_INT32(1), "helloOk", BCON_BOOL(true), "client", "{",
                       "driver", "{", "name", BCON_UTF8("mongoc"), "}", "}"));
}

TEST(ReadHeader, TakesTheFourIntegersLittleEndian) {
  // The four bytes of 0x01020304 all differ, so a reversed read would show up as 0x04030201.
  std::optional<MessageHeader> header = ReadHeader(Message(2013, 0, 300, 0x01020304));
  ASSERT_TRUE(header);
  EXPECT_EQ(header->length, 300);
  EXPECT_EQ(header->requestId, 0x01020304);
  EXPECT_EQ(header->responseTo, 0);
  EXPECT_EQ(header->opCode, 2013);
}

TEST(ReadHeader, WaitsForSixteenBytesAndRefusesImpossibleLengths) {
  EXPECT_FALSE(ReadHeader(Message(2013, 0).substr(0, 15)));
  EXPECT_TRUE(ReadHeader(Message(2013, 0, 16)));
  // Message gives 15 bytes and the x adds the sixteenth, so the header is complete and the refusal
  // comes from its stated length of 15, which is shorter than a header.
  EXPECT_FALSE(ReadHeader(Message(2013, 0, 15).substr(0, 16) + "x"));
  std::string huge = Message(2013, 0);
  huge.replace(0, 4, "LSKP");  // a control line's start
  EXPECT_FALSE(ReadHeader(huge));
}

TEST(Handshake, TheClientsOpeningQueryIsAnsweredHere) {
  EXPECT_TRUE(IsPlainHandshake(Query("admin.$cmd", IsMaster())));
  EXPECT_TRUE(IsPlainHandshake(Query("admin.$cmd", Bson(BCON_NEW("ismaster", BCON_INT32(1))))));
  // The keeper's own greeting is one too.
  EXPECT_TRUE(IsPlainHandshake(wire::Greeting(3)));
}

// The command name isMaster is not enough: an extra field such as saslSupportedMechs, a database
// other than admin or the exhaust flag each rule a query out.
TEST(Handshake, WhatAsksForMoreGoesToTheDevice) {
  const std::vector<std::string> others = {
      Query("admin.$cmd", Bson(BCON_NEW("hello", BCON_INT32(1)))),
      Query("admin.$cmd", Bson(BCON_NEW("ping", BCON_INT32(1)))),
      Query("admin.$cmd",
            Bson(BCON_NEW("isMaster", BCON_INT32(1), "saslSupportedMechs", BCON_UTF8("a.b")))),
      Query("admin.$cmd", Bson(BCON_NEW("isMaster", BCON_INT32(1), "speculativeAuthenticate", "{",
                                        "x", BCON_INT32(1), "}"))),
      Query("admin.$cmd",
            Bson(BCON_NEW("isMaster", BCON_INT32(1), "loadBalanced", BCON_BOOL(true)))),
      Query("ace.$cmd", IsMaster()),
      Query("admin.$cmd", IsMaster(), 4 | 64),  // exhaust
      Message(2013, 0),
  };
  for (const std::string& message : others) EXPECT_FALSE(IsPlainHandshake(message));
  // A message cut short, or with more after it.
  const std::string whole = Query("admin.$cmd", IsMaster());
  EXPECT_FALSE(IsPlainHandshake(whole.substr(0, whole.size() - 1)));
  EXPECT_FALSE(IsPlainHandshake(whole + "x"));
}

TEST(Handshake, TheReplyAnswersTheRequestWithTheDevicesHello) {
  const std::string hello = Bson(
      BCON_NEW("ismaster", BCON_BOOL(true), "maxWireVersion", BCON_INT32(8), "ok", BCON_DOUBLE(1)));
  const std::string reply = wire::ReplyMessage(1234, hello);
  std::optional<MessageHeader> header = ReadHeader(reply);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->length, static_cast<std::int32_t>(reply.size()));
  EXPECT_EQ(header->responseTo, 1234);
  EXPECT_EQ(header->opCode, 1);
  std::optional<std::string> document = GreetingAnswer(reply, 1234);
  ASSERT_TRUE(document);
  EXPECT_EQ(*document, hello);
  // An answer to another request is none.
  EXPECT_FALSE(GreetingAnswer(reply, 1233));
}

TEST(Handshake, ARepliesFirstDocumentMustBeWhole) {
  const std::string hello = Bson(BCON_NEW("ok", BCON_DOUBLE(1)));
  const std::string reply = wire::ReplyMessage(1, hello);
  EXPECT_FALSE(GreetingAnswer(reply.substr(0, reply.size() - 1), 1));
  // Message leaves responseTo at 0, so the id asked for matches and the refusal has to come from
  // something else in the message.
  EXPECT_FALSE(GreetingAnswer(Message(2013, 0, 60), 0));
  std::string broken = reply;
  broken[broken.size() - 1] = 'x';  // the document's closing zero
  EXPECT_FALSE(GreetingAnswer(broken, 1));
}

// A conversation, each step a message one way: true for the client's.
struct Step {
  bool request;
  std::string message;
};

struct Conversation {
  const char* name;
  std::vector<Step> steps;
  bool settled;
};

class TurnsAfter : public testing::TestWithParam<Conversation> {};

TEST_P(TurnsAfter, TellWhetherTheConnectionCanServeAgain) {
  Turns turns;
  for (const Step& step : GetParam().steps) {
    if (step.request) {
      turns.Requested(step.message);
    } else {
      turns.Replied(step.message);
    }
  }
  EXPECT_EQ(turns.Settled(), GetParam().settled);
}

constexpr std::uint32_t kMoreToCome = 2;

// Settling takes whole messages and no reply owed. Two requests with one reply leave one owed; a
// reply flagged kMoreToCome doesn't end its turn, but the unflagged one after it does. The last
// request of LegacyQueryAndGetMore, with op code 2007, waits for no reply. A compressed message or
// an exhaust query leaves the connection unsettled even after a whole reply.
INSTANTIATE_TEST_SUITE_P(
    Conversations, TurnsAfter,
    testing::Values(
        Conversation{"Nothing", {}, true},
        Conversation{
            "ACommandAndItsReply", {{true, Message(2013, 0)}, {false, Message(2013, 0)}}, true},
        Conversation{"AReplyStillOwed", {{true, Message(2013, 0)}}, false},
        Conversation{
            "TwoAskedOneAnswered",
            {{true, Message(2013, 0)}, {true, Message(2013, 0)}, {false, Message(2013, 0)}},
            false},
        Conversation{"ARequestThatWantsNoReply", {{true, Message(2013, kMoreToCome)}}, true},
        Conversation{"AReplyWithMoreToCome",
                     {{true, Message(2013, 0)}, {false, Message(2013, kMoreToCome)}},
                     false},
        Conversation{"MoreToComeThenTheLast",
                     {{true, Message(2013, 0)},
                      {false, Message(2013, kMoreToCome)},
                      {false, Message(2013, 0)}},
                     true},
        Conversation{"LegacyQueryAndGetMore",
                     {{true, Message(2004, 0)},
                      {false, Message(1, 0, 60)},
                      {true, Message(2005, 0)},
                      {false, Message(1, 0, 60)},
                      {true, Message(2007, 0)}},
                     true},
        Conversation{"ARequestCutShort", {{true, Message(2013, 0).substr(0, 30)}}, false},
        Conversation{"AReplyCutShort",
                     {{true, Message(2013, 0)}, {false, Message(2013, 0).substr(0, 17)}},
                     false},
        Conversation{
            "ACompressedMessage", {{true, Message(2012, 0)}, {false, Message(2013, 0)}}, false},
        Conversation{"AnExhaustQuery", {{true, Message(2004, 64)}, {false, Message(1, 0)}}, false}),
    [](const testing::TestParamInfo<Conversation>& info) { return info.param.name; });

// The middle request wants no reply, so two replies answer all three. Pieces of 1 to 24 bytes
// split headers and flags in different places, and one piece can hold the end of a message and the
// start of the next.
TEST(Turns, FollowMessagesSplitAnywhere) {
  std::string stream =
      Message(2013, 0, 100) + Message(2013, kMoreToCome, 21) + Message(2013, 0, 64);
  std::string replies = Message(2013, 0, 1000) + Message(2013, 0, 20);
  for (std::size_t cut = 1; cut < 25; ++cut) {
    Turns turns;
    for (std::size_t at = 0; at < stream.size(); at += cut) turns.Requested(stream.substr(at, cut));
    for (std::size_t at = 0; at < replies.size(); at += cut) turns.Replied(replies.substr(at, cut));
    EXPECT_TRUE(turns.Settled()) << "in pieces of " << cut;
    // The message has 40 bytes and cut stays below 25, so this is always an unfinished reply, and
    // it must unsettle a connection that was settled just before.
    turns.Replied(Message(2013, 0).substr(0, cut));
    EXPECT_FALSE(turns.Settled()) << "in pieces of " << cut;
  }
}

}  // namespace
}  // namespace keep
