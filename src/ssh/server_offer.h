// ServerOffer: what an SSH server offers of each kind of algorithm, read
// from the key exchange message it sends in the clear right after the
// version lines. When a handshake fails because the server closed the
// connection (as Dropbear does, with a reset, the moment it finds no common
// algorithm), the SSH library has often lost that message with the
// connection; asking the server once more is then the only way to tell the
// user what it offers.
#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ssh/algorithms.h"
#include "ssh/endpoint.h"

namespace ssh {

struct ServerOffer {
  // Key exchange, host key, cipher and MAC (client to server), in the
  // server's order; indexed by AlgorithmKind.
  std::array<std::vector<std::string>, 4> lists;

  const std::vector<std::string>& operator[](AlgorithmKind kind) const {
    return lists[static_cast<std::size_t>(kind)];
  }
};

// Reads the payload of a key exchange message (SSH_MSG_KEXINIT); nullopt
// when it is no such message or is cut short.
std::optional<ServerOffer> ParseKexInit(std::string_view payload);

// Connects to server, sends a version line and reads the server's version
// line and first packet, which must be its key exchange message; nullopt
// when anything else comes, or nothing by deadline. Sends no key exchange
// message of its own, so the server has nothing to refuse.
std::optional<ServerOffer> ProbeServerOffer(const Endpoint& server,
                                            std::chrono::steady_clock::time_point deadline);

}  // namespace ssh
