#include "ssh/endpoint.h"

#include <limits>

namespace ssh {
namespace {

// The first piece before sep, and the second piece when sep occurs (pieces
// after a further sep are dropped).
struct Pieces {
  std::string_view first;
  std::string_view second;
  bool split = false;
};

Pieces SplitTwo(std::string_view text, char sep) {
  size_t pos = text.find(sep);
  if (pos == std::string_view::npos) return {text, {}, false};
  std::string_view rest = text.substr(pos + 1);
  return {text.substr(0, pos), rest.substr(0, rest.find(sep)), true};
}

int32_t ParsePort(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return 0;
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
  int64_t magnitude = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    // Saturate: anything past the range only needs to stay past it.
    if (magnitude <= -kMin) magnitude = magnitude * 10 + (c - '0');
  }
  if (negative)
    return magnitude >= -kMin ? static_cast<int32_t>(kMin) : static_cast<int32_t>(-magnitude);
  return magnitude >= kMax ? static_cast<int32_t>(kMax) : static_cast<int32_t>(magnitude);
}

// "[host]" or "[host]:port...": the host between the brackets and what
// follows the colon; nullopt when the text is not of that shape.
std::optional<Pieces> SplitBracketed(std::string_view text) {
  if (text.empty() || text.front() != '[') return std::nullopt;
  size_t close = text.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view host = text.substr(1, close - 1);
  std::string_view rest = text.substr(close + 1);
  if (rest.empty()) return Pieces{host, {}, false};
  if (rest.front() != ':') return std::nullopt;
  rest.remove_prefix(1);
  return Pieces{host, rest.substr(0, rest.find(':')), true};
}

}  // namespace

std::string Endpoint::String() const {
  if (Host.find(':') != std::string::npos) return "[" + Host + "]:" + std::to_string(Port);
  return Host + ":" + std::to_string(Port);
}

AddressParts ParseAddress(std::string_view address) {
  AddressParts parts;
  Pieces at = SplitTwo(address, '@');
  std::string_view hostPart = at.first;
  if (at.split) {
    parts.user = std::string(at.first);
    hostPart = at.second;
  }
  Pieces colon = SplitBracketed(hostPart).value_or(SplitTwo(hostPart, ':'));
  parts.host = std::string(colon.first);
  if (colon.split) parts.port = ParsePort(colon.second);
  return parts;
}

Endpoint NewEndpoint(std::string_view address) {
  AddressParts parts = ParseAddress(address);
  return Endpoint{parts.host, parts.port.value_or(22), parts.user.value_or("root")};
}

std::string LoginName(const Endpoint& server) {
  return server.User + "@" + server.String();
}

}  // namespace ssh
