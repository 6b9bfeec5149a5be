// DialTcp: the TCP connection to an SSH server, made by us rather than by
// libssh so that every failure names the address and none waits for ever.
#pragma once

#include <chrono>

#include "base/status.h"
#include "ssh/endpoint.h"

namespace ssh {

// How long connecting, and then the SSH handshake, may take each: an address
// where nothing answers, or a peer that accepts and never speaks SSH, fails
// after this rather than after the operating system's own minutes.
inline constexpr std::chrono::seconds kConnectTimeout{10};

// Connects to server (each address its host name resolves to, in turn,
// within kConnectTimeout in all) and returns the connected socket, blocking
// and close-on-exec. Fails with "ssh: cannot connect to <host:port>: <cause>"
// or "ssh: cannot resolve <host>: <cause>".
Result<int> DialTcp(const Endpoint& server);

}  // namespace ssh
