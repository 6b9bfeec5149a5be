// Fuzzes NewEndpoint: every text gives an endpoint, whose parts hold no
// separator, whose string form is host:port (an IPv6 host in brackets), and
// which reads back the same from its own user@host:port form. The port is
// checked against a second, plain reading of the decimal rule.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "ssh/endpoint.h"

namespace {

void Check(bool condition, const char* what, std::string_view input) {
  if (!condition) {
    std::fprintf(stderr, "endpoint: %s for %.*s\n", what, static_cast<int>(input.size()),
                 input.data());
    std::abort();
  }
}

// An optional sign and one or more decimal digits, clamped to 32 bits; 0 for
// anything else.
int32_t ReferencePort(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return 0;
  long double value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
    if (value < 1e12L) value = value * 10 + (text[i] - '0');
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

std::string_view Piece(std::string_view text, char separator, size_t index) {
  for (size_t i = 0; i < index; ++i) {
    size_t at = text.find(separator);
    if (at == std::string_view::npos) return {};
    text.remove_prefix(at + 1);
  }
  return text.substr(0, text.find(separator));
}

// "[host]" or "[host]:port...", the bracketed form of an IPv6 literal.
bool Bracketed(std::string_view hostPart, std::string_view& host, std::string_view& rest) {
  if (hostPart.empty() || hostPart[0] != '[') return false;
  size_t close = hostPart.find(']');
  if (close == std::string_view::npos) return false;
  rest = hostPart.substr(close + 1);
  if (!rest.empty() && rest[0] != ':') return false;
  host = hostPart.substr(1, close - 1);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view address(reinterpret_cast<const char*>(data), size);
  ssh::Endpoint endpoint = ssh::NewEndpoint(address);

  bool hasUser = address.find('@') != std::string_view::npos;
  std::string_view hostPart = hasUser ? Piece(address, '@', 1) : address;
  Check(endpoint.User == (hasUser ? Piece(address, '@', 0) : "root"), "user", address);
  std::string_view host;
  std::string_view rest;
  if (Bracketed(hostPart, host, rest)) {
    Check(endpoint.Host == host, "bracketed host", address);
    Check(endpoint.Port == (rest.empty() ? 22 : ReferencePort(Piece(rest.substr(1), ':', 0))),
          "bracketed port", address);
  } else {
    bool hasPort = hostPart.find(':') != std::string_view::npos;
    Check(endpoint.Host == Piece(hostPart, ':', 0), "host", address);
    Check(endpoint.Port == (hasPort ? ReferencePort(Piece(hostPart, ':', 1)) : 22), "port",
          address);
  }
  bool ipv6 = endpoint.Host.find(':') != std::string::npos;
  std::string hostText = ipv6 ? "[" + endpoint.Host + "]" : endpoint.Host;
  Check(endpoint.String() == hostText + ":" + std::to_string(endpoint.Port), "string form",
        address);

  ssh::Endpoint again = ssh::NewEndpoint(endpoint.User + "@" + endpoint.String());
  Check(again.User == endpoint.User && again.Host == endpoint.Host && again.Port == endpoint.Port,
        "round trip", address);
  return 0;
}
