// Authentication methods the tunnel offers when it logs in to the SSH server.
// Only "password" exists: it answers every password request with one fixed
// secret, sent unchanged (an empty secret is an empty password).
#pragma once

#include <string>

namespace ssh {

struct AuthMethod {
  std::string name;    // the RFC 4252 method name, "password"
  std::string secret;  // never logged or shown
};

AuthMethod Password(std::string secret);

}  // namespace ssh
