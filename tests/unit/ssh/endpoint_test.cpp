/*
 * Checks how an address text with optional user, host and port is split into its parts.
 * NewEndpoint is driven by a table and must fill in root and port 22 where the text leaves them
 * out. ParseAddress is tested separately, since its result still tells a missing part from an
 * empty one. Each table row also checks the text that String() builds back, which need not equal
 * the input.
 */
#include "ssh/endpoint.h"

#include <gtest/gtest.h>

#include <string>

namespace ssh {
namespace {

struct EndpointCase {
  std::string address;
  std::string user;
  std::string host;
  // Signed, and not limited to usable port numbers: -5 is kept as given, and values beyond 32 bits
  // end at the nearest bound.
  int32_t port;
  std::string text;
};

class NewEndpointTable : public testing::TestWithParam<EndpointCase> {};

TEST_P(NewEndpointTable, Parses) {
  const EndpointCase& c = GetParam();
  Endpoint endpoint = NewEndpoint(c.address);
  EXPECT_EQ(endpoint.User, c.user);
  EXPECT_EQ(endpoint.Host, c.host);
  EXPECT_EQ(endpoint.Port, c.port);
  EXPECT_EQ(endpoint.String(), c.text);
}

// Outside brackets the text is cut at the first @ and the first colon, and a second one ends the
// part: a@b@c gives host b, host:22:33 gives port 22. A port that is present but not an optionally
// signed decimal number becomes 0, not 22. Clamping matters for 4294967318, which is 2^32 + 22 and
// would come out as 22 if it wrapped.
const EndpointCase kCases[] = {
    {"192.168.1.1", "root", "192.168.1.1", 22, "192.168.1.1:22"},
    {"admin@10.0.0.1:2222", "admin", "10.0.0.1", 2222, "10.0.0.1:2222"},
    {"127.0.0.1:0", "root", "127.0.0.1", 0, "127.0.0.1:0"},
    {"", "root", "", 22, ":22"},
    {"@host", "", "host", 22, "host:22"},
    {"user@", "user", "", 22, ":22"},
    {"a@b@c", "a", "b", 22, "b:22"},
    {"host:22:33", "root", "host", 22, "host:22"},
    {"host:", "root", "host", 0, "host:0"},
    {"host:ssh", "root", "host", 0, "host:0"},
    {"host:+22", "root", "host", 22, "host:22"},
    {"host:-5", "root", "host", -5, "host:-5"},
    {"host:99999999999", "root", "host", 2147483647, "host:2147483647"},
    {"host:-99999999999", "root", "host", -2147483647 - 1, "host:-2147483648"},
    {"host:2147483647", "root", "host", 2147483647, "host:2147483647"},
    {"host:-2147483648", "root", "host", -2147483647 - 1, "host:-2147483648"},
    {"host:2147483648", "root", "host", 2147483647, "host:2147483647"},
    // One inside each bound stays as it is; one outside is clamped.
    {"host:2147483646", "root", "host", 2147483646, "host:2147483646"},
    {"host:-2147483647", "root", "host", -2147483647, "host:-2147483647"},
    {"host:-2147483649", "root", "host", -2147483647 - 1, "host:-2147483648"},
    {"host:+2147483647", "root", "host", 2147483647, "host:2147483647"},
    // Past 32 bits the number must not wrap, past 64 bits not overflow.
    {"host:4294967318", "root", "host", 2147483647, "host:2147483647"},
    {"host:99999999999999999999999999", "root", "host", 2147483647, "host:2147483647"},
    {"host:-99999999999999999999999999", "root", "host", -2147483647 - 1, "host:-2147483648"},
    // Many digits are not a large number by themselves.
    {"host:0000000000000000000000000022", "root", "host", 22, "host:22"},
    {"host:-0", "root", "host", 0, "host:0"},
    {"host:+-1", "root", "host", 0, "host:0"},
    {"host:1-", "root", "host", 0, "host:0"},
    {"host:+", "root", "host", 0, "host:0"},
    {"host: 22", "root", "host", 0, "host:0"},
    {"host:2_2", "root", "host", 0, "host:0"},
    {"host:0x16", "root", "host", 0, "host:0"},
    {"fe80::1", "root", "fe80", 0, "fe80:0"},
    // IPv6 literals in brackets; the string form brackets them again.
    {"[fe80::1]:22", "root", "fe80::1", 22, "[fe80::1]:22"},
    {"[::1]:2222", "root", "::1", 2222, "[::1]:2222"},
    {"[::1]", "root", "::1", 22, "[::1]:22"},
    {"admin@[fe80::1%eth0]:22", "admin", "fe80::1%eth0", 22, "[fe80::1%eth0]:22"},
    {"[::1]:", "root", "::1", 0, "[::1]:0"},
    {"[::1]:22:33", "root", "::1", 22, "[::1]:22"},
    {"[udm]:2222", "root", "udm", 2222, "udm:2222"},
    // Not of the bracketed shape: read as any other text.
    {"[::1", "root", "[", 0, "[:0"},
    {"[::1]x", "root", "[", 0, "[:0"},
    {" Admin @Host. :22", " Admin ", "Host. ", 22, "Host. :22"},
};

INSTANTIATE_TEST_SUITE_P(Cases, NewEndpointTable, testing::ValuesIn(kCases));

TEST(ParseAddress, TellsWhatTheTextLeftOut) {
  AddressParts bare = ParseAddress("udm");
  EXPECT_FALSE(bare.user.has_value());
  EXPECT_FALSE(bare.port.has_value());
  EXPECT_EQ(bare.host, "udm");
  AddressParts full = ParseAddress("admin@[::1]:2222");
  // An empty optional never equals a plain value, so these comparisons check presence and value
  // together.
  EXPECT_EQ(full.user, "admin");
  EXPECT_EQ(full.host, "::1");
  EXPECT_EQ(full.port, 2222);
  // Given but empty still counts as given.
  AddressParts empty = ParseAddress("@udm:");
  EXPECT_EQ(empty.user, "");
  // A colon with nothing after it gives 0, in line with the "host:" row above, where the default
  // of 22 is not applied either.
  EXPECT_EQ(empty.port, 0);
}

}  // namespace
}  // namespace ssh
