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
// within kConnectTimeout in all) and returns the connected socket, blocking,
// close-on-exec and sending at once (SendAtOnce). Fails with "ssh: cannot connect to <host:port>:
// <cause>" or "ssh: cannot resolve <host>: <cause>".
Result<int> DialTcp(const Endpoint& server);

// Turns off the delay TCP puts on a small write while an earlier one is not
// yet acknowledged (TCP_NODELAY). A database request is a small write after
// a small write: held back until the peer's delayed acknowledgement (40 ms
// on Linux), every round trip through the tunnel would wait for it.
void SendAtOnce(int fd);

}  // namespace ssh
