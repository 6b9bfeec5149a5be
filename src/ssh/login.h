// Login: who logs in where, as the address and ~/.ssh/config decide it,
// before anything connects: the server (its HostName, user and port), the
// algorithms offered, and the identity files. Kept connections are named
// after it, so finding one needs nothing more than this.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ssh/algorithms.h"
#include "ssh/endpoint.h"

namespace ssh {

struct Login {
  Endpoint server;        // host, port and the user who logs in
  std::string typedHost;  // the host as the address gave it, which Host lines name
  AlgorithmChoices algorithms;
  // The configuration's IdentityFile entries, tokens expanded; none: the
  // default files.
  std::optional<std::vector<std::string>> identityFiles;

  // "user@host:port".
  std::string Name() const { return LoginName(server); }
};

// The login the address alone gives (user root and port 22 unless given,
// the default algorithms), with no configuration read.
Login AddressLogin(std::string_view address);

}  // namespace ssh
