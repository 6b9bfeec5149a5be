/*
 * Checks that documents sort by the IP address held in one named field. A table first pins the
 * bytes AddressKey makes from each spelling, since the sorting tests rest on those keys: an empty
 * key for what is no address, sixteen bytes otherwise. The sorting tests tag documents with "n",
 * sort them and read the tags back through SortedTags. The same order is then asked of
 * AddressOrder, which is fed documents one by one and gives back their positions, so SortByIp
 * serves as the reference for it.
 */
#include "db/ip_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "db/address_order.h"

namespace db {
namespace {

// Writes two digits a byte, so a 16-byte key gives 32 characters and an empty key gives an empty
// text. The loop variable must be unsigned: 0xff >> 4 is then 15, where a signed char could give
// -1 and index before the digits.
std::string Hex(const std::string& key) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : key) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

Document WithField(const char* text) {
  return Document{{"ip", text}};
}

struct KeyCase {
  const char* text;
  const char* key;  // hexadecimal; empty when the text is no address
};

const KeyCase kKeyCases[] = {
    {"10.0.0.1", "00000000000000000000ffff0a000001"},
    {"0.0.0.0", "00000000000000000000ffff00000000"},
    {"255.255.255.255", "00000000000000000000ffffffffffff"},
    {"::ffff:10.0.0.1", "00000000000000000000ffff0a000001"},
    {"::FFFF:10.0.0.1", "00000000000000000000ffff0a000001"},
    {"::1", "00000000000000000000000000000001"},
    {"::", "00000000000000000000000000000000"},
    {"1::", "00010000000000000000000000000000"},
    {"2001:db8::1", "20010db8000000000000000000000001"},
    {"2001:0DB8:0:0:0:0:0:1", "20010db8000000000000000000000001"},
    {"fe80::1", "fe800000000000000000000000000001"},
    {"1:2:3:4:5:6:7:8", "00010002000300040005000600070008"},
    {"1:2:3:4:5:6::8", "00010002000300040005000600000008"},  // "::" for one group
    {"1:2:3:4:5:6:7::", "00010002000300040005000600070000"},
    {"1:2:3:4:5:6:1.2.3.4", "00010002000300040005000601020304"},
    {"::1.2.3.4", "00000000000000000000000001020304"},
    // The largest value of each field, written in full.
    {"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", "ffffffffffffffffffffffffffffffff"},
    {"::255.255.255.255", "000000000000000000000000ffffffff"},
    {"199.200.254.255", "00000000000000000000ffffc7c8feff"},
    // Not addresses.
    {"", ""},
    {"router.lan", ""},
    {"010.0.0.1", ""},
    {"10.0.0.01", ""},
    {"10.0.0.1/24", ""},
    {"10.0.0.1:80", ""},
    {" 10.0.0.1", ""},
    {"10.0.0.1 ", ""},
    {"10.0.0", ""},
    {"10.0.0.1.5", ""},
    {"10.0.0.256", ""},
    {"256.0.0.0", ""},
    {"0.256.0.0", ""},
    {"0.0.1000.0", ""},
    {"::1.2.3.256", ""},
    {"10..0.1", ""},
    {"+1.2.3.4", ""},
    {"1.2.3.4.", ""},
    {"fe80::1%eth0", ""},
    {"1:2:3:4:5:6:7:8::", ""},
    {"1:2:3:4:5:6:7:8:9", ""},
    {"1:2:3:4:5:6:7", ""},
    {"1::2::3", ""},
    {":::", ""},
    {":1::", ""},
    {"1:", ""},
    {":1", ""},
    {"12345::", ""},
    {"g::1", ""},
    {"::1.2.3.04", ""},
    {"1.2.3.4::", ""},
    {"::1.2.3.4:5", ""},
    {"1:2:3:4:5:6:7:1.2.3.4", ""},
};

class KeyTest : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyTest, AddressKey) {
  // A refused text has an empty key, whose Hex is also empty, so one comparison serves both halves
  // of the table.
  EXPECT_EQ(Hex(AddressKey(WithField(GetParam().text), "ip")), GetParam().key)
      << "text: '" << GetParam().text << "'";
}

INSTANTIATE_TEST_SUITE_P(Texts, KeyTest, testing::ValuesIn(kKeyCases));

TEST(AddressKey, MissingFieldCountsAsBroadcast) {
  EXPECT_EQ(Hex(AddressKey(Document{{"name", "x"}}, "ip")), "00000000000000000000ffffffffffff");
}

TEST(AddressKey, ValueThatIsNoTextIsNoAddress) {
  for (const Document& value : {Document(167772161.0), Document(true), Document(nullptr),
                                Document::array({"10.0.0.1"}), Document{{"$oid", "10.0.0.1"}}}) {
    EXPECT_EQ(AddressKey(Document{{"ip", value}}, "ip"), "") << value.dump();
  }
}

// Sorts documents tagged with "n" and returns the tags in their new order.
std::vector<std::string> SortedTags(const std::vector<Document>& input) {
  // SortByIp reorders the list it is given, so it works on a copy; callers go on using their input
  // in its first order.
  Documents documents = input;
  SortByIp(documents, "ip");
  std::vector<std::string> tags;
  for (const Document& d : documents) tags.push_back(d["n"].get<std::string>());
  return tags;
}

Document Tagged(const std::string& tag, const std::string& ip) {
  return Document{{"n", tag}, {"ip", ip}};
}
Document TaggedWithout(const std::string& tag) {
  return Document{{"n", tag}};
}

TEST(SortByIp, NumericOrderWithinIpv4) {
  EXPECT_EQ(SortedTags({Tagged("a", "10.0.0.10"), Tagged("b", "192.168.10.1"),
                        Tagged("c", "10.0.0.9"), Tagged("d", "192.168.1.2")}),
            (std::vector<std::string>{"c", "a", "d", "b"}));
}

TEST(SortByIp, GroupsInOrderAndTiesKeepRetrievalOrder) {
  std::vector<Document> documents = {
      Tagged("v6-high", "2001:db8::1"),
      TaggedWithout("missing-1"),
      Tagged("host", "router.lan"),
      Tagged("v4-b", "10.0.0.2"),
      Tagged("broadcast", "255.255.255.255"),
      Tagged("link", "fe80::1"),
      Tagged("mapped", "::ffff:10.0.0.1"),
      Tagged("empty", ""),
      Tagged("loopback6", "::1"),
      TaggedWithout("missing-2"),
      Tagged("v4-a", "10.0.0.1"),
      Tagged("zoned", "fe80::1%eth0"),
      Document{{"n", "number"}, {"ip", 5.0}},
      Tagged("leading-zero", "010.0.0.1"),
      Tagged("prefix", "10.0.0.1/24"),
  };
  // The six documents with an empty key come first, in the order given. ::1 precedes the mapped
  // addresses because its key has zeros where theirs have ff ff. The two documents without the
  // field tie with the real broadcast address, so "missing-1", "broadcast", "missing-2" keep their
  // input order; 2001:db8::1 and fe80::1 have larger first bytes and end the list.
  const std::vector<std::string> want = {
      "host", "empty", "zoned",     "number",    "leading-zero", "prefix",  "loopback6", "mapped",
      "v4-a", "v4-b",  "missing-1", "broadcast", "missing-2",    "v6-high", "link"};
  EXPECT_EQ(SortedTags(documents), want);
  // AddressOrder gives the same order without keeping the documents, and
  // the same again in reverse, where the equal keys come the other way round.
  for (const bool reversed : {false, true}) {
    std::vector<Document> rows = documents;
    std::vector<std::string> expected = SortedTags(rows);
    if (reversed) {
      std::reverse(rows.begin(), rows.end());
      // Reversing the input does change the expected result: among equal keys the later document
      // now comes first, for example "missing-2" before "missing-1". It has to be worked out
      // again.
      expected = SortedTags(rows);
    }
    AddressOrder order("ip");
    for (const Document& d : rows) order.Add(d);
    std::vector<std::string> ordered;
    // Take gives positions counted in the order of the Add calls, so they index rows only while
    // rows keeps that order.
    for (std::uint32_t i : order.Take()) ordered.push_back(rows[i]["n"].get<std::string>());
    EXPECT_EQ(ordered, expected) << (reversed ? "reversed" : "as given");
  }
}

// Many rows with few distinct keys of every kind, so that equal keys meet
// in both lists and v6 addresses fall between v4 ones: the same order as
// sorting the documents.
TEST(AddressOrder, SameOrderAsSortingTheDocuments) {
  const std::vector<std::string> addresses = {"10.0.0.1",
                                              "::ffff:10.0.0.1",
                                              "10.0.0.2",
                                              "0.0.0.0",
                                              "255.255.255.255",
                                              "::1",
                                              "::",
                                              "2001:db8::1",
                                              "::fffe:ffff:ffff",
                                              "::1:0:0:0",
                                              "junk",
                                              "",
                                              "192.168.1.10",
                                              "192.168.1.9"};
  // The fixed seed and the generator's raw output, with no distribution in between, give the same
  // rows with any standard library, so a failure can be repeated.
  std::mt19937 random(7);
  std::vector<Document> rows;
  for (int i = 0; i < 2000; ++i) {
    // One value beyond the list stands for a document without the field. With 14 addresses that
    // makes 15 choices for 2000 rows, some 130 rows each, so ties are plentiful.
    const std::size_t pick = random() % (addresses.size() + 1);
    rows.push_back(pick == addresses.size() ? TaggedWithout(std::to_string(i))
                                            : Tagged(std::to_string(i), addresses[pick]));
  }
  AddressOrder order("ip");
  for (const Document& d : rows) order.Add(d);
  std::vector<std::string> ordered;
  for (std::uint32_t i : order.Take()) ordered.push_back(rows[i]["n"].get<std::string>());
  EXPECT_EQ(ordered, SortedTags(rows));
  EXPECT_TRUE(order.Take().empty());  // taken: nothing left
}

TEST(SortByIp, EmptyAndSingleListsStayUnchanged) {
  EXPECT_EQ(SortedTags({}), std::vector<std::string>{});
  EXPECT_EQ(SortedTags({Tagged("only", "junk")}), std::vector<std::string>{"only"});
}

// A sort needs a comparison that is false both ways for equal keys; if it said true, ties would
// lose their order or the sort would misbehave. The last two checks show the empty key coming
// before an address and not after it.
TEST(IpSort, EqualKeysAreNotInOrderEitherWay) {
  IpSort less("ip");
  Document a = Tagged("a", "10.0.0.1"), b = Tagged("b", "::ffff:10.0.0.1");
  EXPECT_FALSE(less(a, b));
  EXPECT_FALSE(less(b, a));
  EXPECT_TRUE(less(Tagged("x", "nope"), a));
  EXPECT_FALSE(less(a, Tagged("x", "nope")));
}

}  // namespace
}  // namespace db
