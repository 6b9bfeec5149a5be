// Endpoint: one end of a TCP connection, with the login name to use where
// that end is an SSH server. Parsed from "user@host:port" text where user
// (default "root") and port (default 22) are optional; nothing is validated.
// An IPv6 literal goes in brackets: "[::1]:2222", "admin@[fe80::1%eth0]".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ssh {

struct Endpoint {
  std::string Host;
  int32_t Port = 0;
  std::string User;

  // "host:port", with an IPv6 host in brackets ("[::1]:22"); the user is
  // not part of it.
  std::string String() const;
};

// "user@host:port": how a login is named, in messages and for kept
// connections.
std::string LoginName(const Endpoint& server);

// The parts an address text gives, before the defaults fill in the rest.
struct AddressParts {
  std::optional<std::string> user;
  std::string host;
  std::optional<int32_t> port;
};

// Never fails: a port that is not an optionally signed decimal number gives 0,
// one outside the 32-bit range is clamped; pieces after a second "@" or ":"
// (after the closing bracket of an IPv6 literal) are dropped.
AddressParts ParseAddress(std::string_view address);

// ParseAddress with the defaults: user "root", port 22.
Endpoint NewEndpoint(std::string_view address);

}  // namespace ssh
