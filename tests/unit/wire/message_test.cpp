// The wire codec's messages as the protocol lays them out, and the replies
// it accepts beyond those the client's tests send (tests/unit/db).
#include "wire/message.h"

#include <gtest/gtest.h>

#include <string>

namespace wire {
namespace {

// Takes ownership: the bytes are copied out before the document is destroyed, so a BCON_NEW result
// can be passed straight in and must not be used afterwards.
std::string Bson(bson_t* document) {
  std::string bytes(reinterpret_cast<const char*>(bson_get_data(document)), document->len);
  bson_destroy(document);
  return bytes;
}

// Lowest byte first, whatever the machine's own order: 2013 is 0x7dd and becomes dd 07 00 00.
std::string Le32(std::uint32_t value) {
  std::string out;
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
  return out;
}

TEST(Messages, ACommandIsOneBodySectionWithoutFlags) {
  bson_t* body = BCON_NEW("ping", BCON_INT32(1), "$db", BCON_UTF8("admin"));
  const std::string document(reinterpret_cast<const char*>(bson_get_data(body)), body->len);
  const std::string message = CommandMessage(42, *body);
  bson_destroy(body);
  // 21 is the 16-byte header, 4 bytes of flags and 1 byte for the section kind. This document
  // takes 30 bytes, so the length field says 51.
  EXPECT_EQ(message, Le32(static_cast<std::uint32_t>(21 + document.size())) + Le32(42) + Le32(0) +
                         Le32(2013) + Le32(0) + std::string(1, '\0') + document);
}

TEST(Messages, ALegacyCommandQueriesTheDatabasesCmdCollectionForOneDocument) {
  bson_t* query = BCON_NEW("find", BCON_UTF8("user"));
  const std::string document(reinterpret_cast<const char*>(bson_get_data(query)), query->len);
  const std::string message = QueryMessage(7, "ace", *query);
  bson_destroy(query);
  // The explicit length 9 keeps the zero byte that ends the collection name. The last field is -1
  // as a signed number, which asks for a single document.
  const std::string body = Le32(4) + std::string("ace.$cmd\0", 9) + Le32(0) + Le32(0xffffffff);
  EXPECT_EQ(message, Le32(static_cast<std::uint32_t>(16 + body.size() + document.size())) +
                         Le32(7) + Le32(0) + Le32(2004) + body + document);
}

TEST(ReadReply, AChecksumAfterTheBodyIsSetAside) {
  const std::string ok = Bson(BCON_NEW("ok", BCON_DOUBLE(1)));
  // Flag bit 0 announces a checksum. These four bytes are not a computed one, so the test shows
  // they are cut off, not verified.
  const std::string rest = Le32(1) + std::string(1, '\0') + ok + "CRC!";
  const std::string message =
      Le32(static_cast<std::uint32_t>(16 + rest.size())) + Le32(1) + Le32(9) + Le32(2013) + rest;
  Result<Reply> reply = ReadReply(message, 9);
  ASSERT_TRUE(reply.ok()) << reply.status().message();
  EXPECT_EQ(reply.value().document, ok);
}

TEST(ReadReply, ALegacyReplyMustHoldExactlyTheDocumentsItCounts) {
  const std::string ok = Bson(BCON_NEW("ok", BCON_DOUBLE(1)));
  // Builds a reply to request 3 whose count is free to disagree with the documents that follow.
  const auto legacy = [](std::uint32_t count, const std::string& documents) {
    const std::string rest = Le32(8) + std::string(8, '\0') + Le32(0) + Le32(count) + documents;
    return Le32(static_cast<std::uint32_t>(16 + rest.size())) + Le32(1) + Le32(3) + Le32(1) + rest;
  };
  const std::string message = legacy(2, ok + ok);
  Result<Reply> two = ReadReply(message, 3);
  ASSERT_TRUE(two.ok());
  // Both documents are walked to check the length, but only the first is handed back.
  EXPECT_EQ(two.value().document, ok);
  // Each document is 17 bytes: a count of 1 leaves 17 over, and a count of 3 runs out after 34.
  EXPECT_EQ(ReadReply(legacy(1, ok + ok), 3).status().message(),
            "an OP_REPLY with bytes after its documents");
  EXPECT_EQ(ReadReply(legacy(3, ok + ok), 3).status().message(),
            "an OP_REPLY cut short within its documents");
}

TEST(ReadReply, AMessageMustBeAsLongAsItsHeaderSays) {
  const std::string ok = Bson(BCON_NEW("ok", BCON_DOUBLE(1)));
  const std::string rest = Le32(0) + std::string(1, '\0') + ok;
  // 17 instead of 16 makes the header claim one byte too many: rest is 4 + 1 + 17 = 22 bytes, so
  // 38 exist and 39 are claimed.
  const std::string message =
      Le32(static_cast<std::uint32_t>(17 + rest.size())) + Le32(1) + Le32(9) + Le32(2013) + rest;
  EXPECT_EQ(ReadReply(message, 9).status().message(),
            "a message whose header claims 39 bytes of the 38 there are");
  // The length field survives the cut and disagrees too, yet the missing header is what gets
  // reported.
  EXPECT_EQ(ReadReply(message.substr(0, 10), 9).status().message(),
            "a message of 10 bytes, shorter than its header");
}

}  // namespace
}  // namespace wire
