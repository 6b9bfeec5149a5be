/*
 * Learns which algorithms an SSH server offers without logging in. ProbeServerOffer dials, sends a
 * version line, skips the server's greeting and hands the first packet's payload to ParseKexInit.
 * One string collects everything received, so packet bytes that arrive together with the greeting
 * are kept. Any failure, from dialing to a malformed list, gives nullopt without a reason.
 */
#include "ssh/server_offer.h"

#include <poll.h>
#include <sys/socket.h>

#include <cstdint>

#include "base/descriptor.h"
#include "base/readiness.h"
#include "base/system_calls.h"
#include "ssh/algorithm_list.h"
#include "ssh/dial_tcp.h"

namespace ssh {
namespace {

constexpr unsigned char kKexInit = 20;
// RFC 4253: a packet is at most 35000 bytes; version lines at most 255.
constexpr std::size_t kLongestPacket = 35000;
constexpr std::size_t kLongestGreeting = 16384;

// Big-endian: 00 00 01 2c gives 300. The caller makes sure that four bytes exist at that offset.
std::uint32_t Uint32At(std::string_view bytes, std::size_t at) {
  return (std::uint32_t{static_cast<unsigned char>(bytes[at])} << 24) |
         (std::uint32_t{static_cast<unsigned char>(bytes[at + 1])} << 16) |
         (std::uint32_t{static_cast<unsigned char>(bytes[at + 2])} << 8) |
         std::uint32_t{static_cast<unsigned char>(bytes[at + 3])};
}

// Reads from socket until have holds at least size bytes; false at the
// deadline, the end or a failure.
bool ReadAtLeast(int socket, std::string& have, std::size_t size,
                 std::chrono::steady_clock::time_point deadline) {
  while (have.size() < size) {
    if (WaitReady(socket, POLLIN, deadline) != Readiness::kReady) return false;
    char buffer[4096];
    const ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
    if (got <= 0) return false;
    have.append(buffer, static_cast<std::size_t>(got));
  }
  return true;
}

}  // namespace

std::optional<ServerOffer> ParseKexInit(std::string_view payload) {
  // The message number, a 16-byte cookie, then ten name-lists, of which the
  // first six are key exchange, host key, and cipher and MAC each way.
  if (payload.size() < 17 || static_cast<unsigned char>(payload[0]) != kKexInit) {
    return std::nullopt;
  }
  std::size_t at = 17;
  std::array<std::string, 6> lists;
  for (std::string& list : lists) {
    // The offset never passes the payload's end, so this subtraction cannot wrap; the length is
    // then compared with what remains before it is used.
    if (payload.size() - at < 4) return std::nullopt;
    const std::uint32_t length = Uint32At(payload, at);
    at += 4;
    if (length > payload.size() - at) return std::nullopt;
    list.assign(payload.substr(at, length));
    at += length;
  }
  ServerOffer offer;
  offer.lists[static_cast<std::size_t>(AlgorithmKind::kKeyExchange)] = SplitAlgorithmList(lists[0]);
  offer.lists[static_cast<std::size_t>(AlgorithmKind::kHostKey)] = SplitAlgorithmList(lists[1]);
  offer.lists[static_cast<std::size_t>(AlgorithmKind::kCipher)] = SplitAlgorithmList(lists[2]);
  // Indexes 2 and 4 are the client-to-server cipher and MAC lists. Those for the other direction,
  // 3 and 5, must parse too but are dropped.
  offer.lists[static_cast<std::size_t>(AlgorithmKind::kMac)] = SplitAlgorithmList(lists[4]);
  return offer;
}

std::optional<ServerOffer> ProbeServerOffer(const Endpoint& server,
                                            std::chrono::steady_clock::time_point deadline) {
  Result<int> dialed = DialTcp(server);
  if (!dialed.ok()) return std::nullopt;
  Descriptor socket(dialed.value());
  if (!SetNonBlocking(socket.get())) return std::nullopt;
  static constexpr std::string_view kVersion = "SSH-2.0-lanscry\r\n";
  if (system_calls::SendWithoutSignal(socket.get(), kVersion.data(), kVersion.size()) !=
      static_cast<ssize_t>(kVersion.size())) {
    return std::nullopt;
  }
  // Lines before the version line may come first (RFC 4253, 4.2).
  std::string have;
  std::size_t packet = std::string::npos;
  while (packet == std::string::npos) {
    // Asking for one byte more than is held forces a new read each round. The scan then restarts
    // at the front, so a line split between reads is found once its line feed arrives.
    if (!ReadAtLeast(socket.get(), have, have.size() + 1, deadline) ||
        have.size() > kLongestGreeting) {
      return std::nullopt;
    }
    for (std::size_t start = 0, end; (end = have.find('\n', start)) != std::string::npos;
         start = end + 1) {
      if (have.compare(start, 4, "SSH-") == 0) {
        packet = end + 1;
        break;
      }
    }
  }
  if (!ReadAtLeast(socket.get(), have, packet + 5, deadline)) return std::nullopt;
  const std::uint32_t length = Uint32At(have, packet);
  const auto padding = static_cast<unsigned char>(have[packet + 4]);
  // The length counts the padding-length byte, payload and padding, but not its own four bytes.
  // With length 300 and padding 6, the payload is 293 bytes. The first test keeps that subtraction
  // from wrapping below zero, the second bounds how much is read.
  if (length < 1u + padding || length > kLongestPacket) return std::nullopt;
  if (!ReadAtLeast(socket.get(), have, packet + 4 + length, deadline)) return std::nullopt;
  return ParseKexInit(std::string_view(have).substr(packet + 5, length - 1 - padding));
}

}  // namespace ssh
