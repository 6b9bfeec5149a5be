// Endpoint: one end of a TCP connection, with the login name to use where
// that end is an SSH server. Parsed from "user@host:port" text where user
// (default "root") and port (default 22) are optional; nothing is validated.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ssh {

struct Endpoint {
  std::string Host;
  int32_t Port = 0;
  std::string User;

  // "host:port"; the user is not part of it.
  std::string String() const;
};

// Never fails: a port that is not an optionally signed decimal number gives 0,
// one outside the 32-bit range is clamped; pieces after a second "@" or ":"
// are dropped.
Endpoint NewEndpoint(std::string_view address);

}  // namespace ssh
