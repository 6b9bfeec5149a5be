/*
 * Wraps a password for the login, moving the secret into place.
 */
#include "ssh/authmethods.h"

#include <utility>

namespace ssh {

AuthMethod Password(std::string secret) {
  return AuthMethod{"password", std::move(secret)};
}

}  // namespace ssh
