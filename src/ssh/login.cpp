/*
 * Builds a login from the address alone; the typed host picks its default algorithms.
 */
#include "ssh/login.h"

namespace ssh {

Login AddressLogin(std::string_view address) {
  Login login;
  login.server = NewEndpoint(address);
  login.typedHost = ParseAddress(address).host;
  login.algorithms = DefaultAlgorithmChoices(login.typedHost);
  return login;
}

}  // namespace ssh
