// The password the tunnel holds for its login to the SSH server. The login
// (ssh/authenticate.h) answers the "password" method with it and every
// hidden question of "keyboard-interactive", sent unchanged (an empty
// secret is an empty password); keys come from the agent and the identity
// files instead (ClientConfig in ssh/tunnel.h).
#pragma once

#include <string>

namespace ssh {

struct AuthMethod {
  std::string name;    // the RFC 4252 method name, "password"
  std::string secret;  // never logged or shown
};

AuthMethod Password(std::string secret);

}  // namespace ssh
