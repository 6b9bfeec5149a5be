#include "ssh/endpoint.h"

#include <gtest/gtest.h>

#include <string>

namespace ssh {
namespace {

struct EndpointCase {
  std::string address;
  std::string user;
  std::string host;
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
    {"host:+", "root", "host", 0, "host:0"},
    {"host: 22", "root", "host", 0, "host:0"},
    {"host:2_2", "root", "host", 0, "host:0"},
    {"host:0x16", "root", "host", 0, "host:0"},
    {"fe80::1", "root", "fe80", 0, "fe80:0"},
    {"[fe80::1]:22", "root", "[fe80", 0, "[fe80:0"},
    {" Admin @Host. :22", " Admin ", "Host. ", 22, "Host. :22"},
};

INSTANTIATE_TEST_SUITE_P(Cases, NewEndpointTable, testing::ValuesIn(kCases));

}  // namespace
}  // namespace ssh
