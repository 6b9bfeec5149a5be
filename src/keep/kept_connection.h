// KeptConnection: one login kept by a keeper, as the command that starts
// the keeper asks for it (keep/start.h), as the keeper serves it
// (keep/keeper.h), and as later commands find it (keep/kept.h).
#pragma once

#include <chrono>
#include <string>

#include "ssh/endpoint.h"

namespace keep {

struct KeptConnection {
  std::string target;               // user@host:port of the login
  std::chrono::seconds keepFor{0};  // after the last use; 0: until ended
  std::string socketPath;           // where the keeper listens; empty until it has a socket
  // The device's database, as the device sees it: what the keeper's channels
  // reach. Only the command that starts the keeper, and the keeper, know it.
  ssh::Endpoint remote;
};

}  // namespace keep
