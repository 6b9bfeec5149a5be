/*
 * Checks the map type behind Document, which keeps its members sorted by the unsigned bytes of
 * their keys. Members get in by several routes: in bulk through FromMembers, singly through
 * emplace or subscript, or by parsing and braced lists. Each route must end in the same order, but
 * they differ in which of two equal keys survives. The Keys helpers read the keys back in
 * iteration order, so comparing their result checks order and content at once.
 */
#include "render/document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace render {
namespace {

using Map = Document::object_t;

std::vector<std::string> Keys(const Map& map) {
  std::vector<std::string> keys;
  for (const auto& member : map) keys.push_back(member.first);
  return keys;
}

// The document must hold a map, since get_ref throws for another kind of value.
std::vector<std::string> Keys(const Document& document) {
  return Keys(document.get_ref<const Map&>());
}

// Keys that the first-byte and first-eight-bytes shortcuts of the ordering
// must not get wrong: shared first bytes and prefixes, a zero byte where
// the shorter key ends, and bytes from 0x80 up, which sort after ASCII.
const std::vector<std::string> kKeysInByteOrder = {
    "",
    std::string("\0", 1),
    "A",
    "_id",
    "ab",
    std::string("ab\0", 3),
    std::string("ab\0\0\0\0\0\0\0", 9),
    "ab\x01",
    "abcdefgh",
    "abcdefgh0",
    "abcdefgh1",
    "abcdefghi",
    "abcdefgi",
    "b",
    "z",
    "\x7f",
    "\xc3\xa9",
    "\xe4\xb8\xad",
    "\xff",
};

TEST(MemberMap, FromMembersSortsByUnsignedBytes) {
  Map::Members members;
  for (auto it = kKeysInByteOrder.rbegin(); it != kKeysInByteOrder.rend(); ++it) {
    // Each value is the length of its key, so "abcdefgh1" carries 9. This lets the test see
    // whether a value was separated from its key while sorting.
    members.emplace_back(*it, Document(it->size()));
  }
  // The fixed seed makes the generator give the same numbers on each run.
  std::shuffle(members.begin(), members.end(), std::mt19937(7));
  const Map map = Map::FromMembers(members);
  EXPECT_EQ(Keys(map), kKeysInByteOrder);
  for (const auto& [key, value] : map) EXPECT_EQ(value, Document(key.size())) << key;
  // FromMembers takes the vector by reference and leaves it empty, so callers must not expect to
  // read the members afterwards.
  EXPECT_TRUE(members.empty());
}

// The equal keys are not neighbours in the input, so keeping the last one requires the sort to
// respect the order of arrival. "abcdefgh1" is nine bytes long and checks the same for keys that
// go past the first eight bytes.
TEST(MemberMap, FromMembersKeepsTheLastOfEqualKeys) {
  Map::Members members;
  members.emplace_back("b", "first b");
  members.emplace_back("a", "only a");
  members.emplace_back("abcdefgh1", "first long");
  members.emplace_back("b", "second b");
  members.emplace_back("abcdefgh1", "second long");
  members.emplace_back("b", "third b");
  const Map map = Map::FromMembers(members);
  EXPECT_EQ(Document(map),
            Document({{"a", "only a"}, {"abcdefgh1", "second long"}, {"b", "third b"}}));
  EXPECT_EQ(map.size(), 3u);
}

// More members than the sort keeps on the stack, in reverse order.
TEST(MemberMap, FromMembersOfManyMembers) {
  Map::Members members;
  for (int i = 999; i >= 0; --i) members.emplace_back("key" + std::to_string(i), Document(i));
  // The 1001st member, with a key already present, so 1000 must remain.
  members.emplace_back("key500", "replaced");
  const Map map = Map::FromMembers(members);
  ASSERT_EQ(map.size(), 1000u);
  const std::vector<std::string> keys = Keys(map);
  // The order is by bytes, not by number: "key10" comes before "key2". Equal neighbours would pass
  // this check, and it is the size above that excludes them.
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  EXPECT_EQ(map.find("key500")->second, Document("replaced"));
  EXPECT_EQ(map.find("key999")->second, Document(999));
}

TEST(MemberMap, EmplaceKeepsTheFirstAndTheOrder) {
  Map map;
  // Going backwards, each new key belongs before all those already in the map, so every insertion
  // is at the front.
  for (auto it = kKeysInByteOrder.rbegin(); it != kKeysInByteOrder.rend(); ++it) {
    EXPECT_TRUE(map.emplace(*it, 1).second);
  }
  // For a key already present, emplace returns the existing member and false, and the old value 1
  // stays.
  const auto [at, added] = map.emplace("b", 2);
  EXPECT_FALSE(added);
  EXPECT_EQ(at->second, Document(1));
  EXPECT_EQ(Keys(map), kKeysInByteOrder);
}

TEST(MemberMap, FindCountEraseAndSubscript) {
  Map map;
  map["m"] = 1;
  map["a"] = 2;
  map["z"] = 3;
  EXPECT_EQ(map.find("a")->second, Document(2));
  EXPECT_EQ(map.find("b"), map.end());
  EXPECT_EQ(map.count("z"), 1u);
  EXPECT_EQ(map.count("zz"), 0u);
  EXPECT_EQ(map.erase("m"), 1u);
  EXPECT_EQ(map.erase("m"), 0u);
  EXPECT_EQ(Keys(map), (std::vector<std::string>{"a", "z"}));
  // Erasing by iterator returns the member after the erased one: "a" goes, and "z" follows.
  const auto next = map.erase(map.begin());
  EXPECT_EQ(next->first, "z");
  // Subscripting a missing key adds it with a null value, so a plain read through it changes the
  // map.
  EXPECT_TRUE(map["new"].is_null());
  EXPECT_EQ(Keys(map), (std::vector<std::string>{"new", "z"}));
}

TEST(Document, MapsReadInKeyOrderHoweverBuilt) {
  const Document listed = {{"b", 1}, {"a", 2}, {"c", 3}};
  Document assigned;
  assigned["c"] = 3;
  assigned["a"] = 2;
  assigned["b"] = 1;
  const Document parsed = Document::parse(R"({"c": 3, "b": 1, "a": 2})");
  EXPECT_EQ(Keys(listed), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(listed, assigned);
  EXPECT_EQ(listed, parsed);
  // The text is written in map order, so the order of the parsed input is not kept.
  EXPECT_EQ(parsed.dump(), R"({"a":2,"b":1,"c":3})");
}

TEST(Document, DuplicateKeysAsWithStdMap) {
  // Parsing assigns each member in turn: the last wins.
  EXPECT_EQ(Document::parse(R"({"k": 1, "k": 2})"), Document({{"k", 2}}));
  // A list of members inserts each: the first wins.
  EXPECT_EQ(Document({{"k", 1}, {"k", 2}}), Document({{"k", 1}}));
}

TEST(Document, MapsCompareMemberByMember) {
  EXPECT_NE(Document({{"a", 1}}), Document({{"a", 2}}));
  EXPECT_NE(Document({{"a", 1}}), Document({{"b", 1}}));
  EXPECT_LT(Document({{"a", 1}}), Document({{"a", 2}}));
  // When one map is the beginning of the other, the shorter one is less.
  EXPECT_LT(Document({{"a", 1}}), Document({{"a", 1}, {"b", 1}}));
  EXPECT_TRUE(Document({{"a", 1}}).contains("a"));
  EXPECT_FALSE(Document({{"a", 1}}).contains("b"));
}

}  // namespace
}  // namespace render
