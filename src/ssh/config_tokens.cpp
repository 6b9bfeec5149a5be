/*
 * Turns written host names and identity file paths into their final text, and gives a host one
 * canonical spelling. Both kinds of value go through the same scanner, Expand, and differ in the
 * token lookup they hand it and in whether variables are read. An identity file has its tilde
 * split off first, so the home directory it stands for is never scanned for tokens. The first
 * error ends the work and comes back as a Status.
 */
#include "ssh/config_tokens.h"

#include <netdb.h>
#include <strings.h>
#include <sys/socket.h>

#include <memory>

#include "ssh/ascii_lower.h"
#include "ssh/library.h"

namespace ssh {
namespace {

// What each token letter stands for; nullopt for a letter that is no token.
using TokenValue = std::function<std::optional<std::string>(char)>;

// One left-to-right pass, as ssh makes it: what a token or variable puts in
// is never read again. "${NAME}" is read only when variables are given.
Result<std::string> Expand(std::string_view text, const TokenValue& token,
                           const std::map<std::string, std::string>* variables) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Near the end substr just returns fewer characters, so a final "$" is copied as it stands, as
    // is "$NAME" without braces.
    if (variables != nullptr && text.substr(i, 2) == "${") {
      size_t end = text.find('}', i + 2);
      if (end == std::string_view::npos) {
        return Status::Error("\"" + std::string(text.substr(i)) + "\" has no closing }");
      }
      // In "${HOME}/k", i is 0 and end is 6, so the name is the 4 characters from index 2.
      std::string name(text.substr(i + 2, end - i - 2));
      if (name.empty()) return Status::Error("${} names no variable");
      auto found = variables->find(name);
      if (found == variables->end()) {
        return Status::Error("environment variable " + name + " is not set");
      }
      out += found->second;
      // Stops on the brace; the loop's own ++i steps past it.
      i = end;
      continue;
    }
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (++i == text.size()) return Status::Error("% at the end with no token");
    if (text[i] == '%') {
      out += '%';
      continue;
    }
    std::optional<std::string> value = token(text[i]);
    if (!value) return Status::Error(std::string("unknown token %") + text[i]);
    out += *value;
  }
  return out;
}

// The part of an IdentityFile after a leading "~" or "~name", and the home
// directory it stands for; nullopt when the value has no tilde.
struct Tilde {
  std::string home;
  // A view into the text given to SplitTilde, which must outlive it.
  std::string_view rest;
};

// Two layers: an error means the named user has no known home, an empty optional means there is no
// tilde to replace.
Result<std::optional<Tilde>> SplitTilde(std::string_view text, const SshConfigContext& local) {
  if (text.empty() || text.front() != '~') return std::optional<Tilde>();
  text.remove_prefix(1);
  size_t slash = text.find('/');
  std::string name(text.substr(0, slash));
  // "~bob/key" gives the name "bob" and the rest "/key"; "~bob" alone leaves the rest empty.
  std::string_view rest = slash == std::string_view::npos ? "" : text.substr(slash);
  Tilde tilde{local.home, rest};
  if (!name.empty()) {
    // Without a lookup function, every named user counts as unknown.
    std::optional<std::string> home = local.homeOf ? local.homeOf(name) : std::nullopt;
    if (!home) return Status::Error("no such user " + name);
    tilde.home = *home;
  }
  return std::optional<Tilde>(tilde);
}

std::string Hex(const unsigned char* bytes, size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (size_t i = 0; i < size; ++i) {
    hex += kDigits[bytes[i] >> 4];
    hex += kDigits[bytes[i] & 0xf];
  }
  return hex;
}

}  // namespace

Result<std::string> ExpandHostName(std::string_view text, std::string_view typedHost) {
  return Expand(
      text,
      [&](char key) -> std::optional<std::string> {
        if (key == 'h') return std::string(typedHost);
        return std::nullopt;
      },
      nullptr);
}

Result<std::string> ExpandIdentityFile(std::string_view text, const SshConfigContext& local,
                                       const ConnectionTokens& connection) {
  Result<std::optional<Tilde>> tilde = SplitTilde(text, local);
  if (!tilde.ok()) return tilde.status();
  std::string prefix;
  if (const std::optional<Tilde>& found = tilde.value()) {
    // ssh puts exactly one '/' between the home directory and the rest.
    prefix = found->home;
    // An empty home becomes "/". With home "/home/a", "~//key" ends as "/home/a/key".
    if (prefix.empty() || prefix.back() != '/') prefix += '/';
    text = found->rest;
    while (!text.empty() && text.front() == '/') text.remove_prefix(1);
  }
  auto token = [&](char key) -> std::optional<std::string> {
    switch (key) {
      case 'C':
        // Computed only when %C is met, so other values never need libcrypto.
        return ConnectionHash(local.localHost, connection.host, connection.port, connection.user);
      case 'd':
        return local.home;
      case 'h':
        return connection.host;
      case 'i':
        return local.uid;
      case 'k':
        return connection.keyAlias;
      case 'L':
        // Without a dot, find gives npos and the whole name is kept.
        return local.localHost.substr(0, local.localHost.find('.'));
      case 'l':
        return local.localHost;
      case 'n':
        return connection.typedHost;
      case 'p':
        return connection.port;
      case 'r':
        return connection.user;
      case 'u':
        return local.localUser;
      default:
        return std::nullopt;
    }
  };
  Result<std::string> expanded = Expand(text, token, &local.environment);
  if (!expanded.ok()) return expanded.status();
  return prefix + expanded.value();
}

Result<std::vector<std::string>> ExpandIdentityFiles(const std::vector<std::string>& written,
                                                     const SshConfigContext& local,
                                                     const ConnectionTokens& connection) {
  std::vector<std::string> files;
  for (const std::string& value : written) {
    // Drops only this entry; the files listed around it still count.
    if (::strcasecmp(value.c_str(), "none") == 0) continue;
    Result<std::string> file = ExpandIdentityFile(value, local, connection);
    if (!file.ok()) return file.status();
    files.push_back(file.value());
  }
  return files;
}

// SHA-1 of the four values joined without separators, as 40 hex digits. Their order is part of the
// result. Empty when libcrypto is unavailable or the digest fails.
std::string ConnectionHash(std::string_view localHost, std::string_view host, std::string_view port,
                           std::string_view user) {
  std::string input =
      std::string(localHost) + std::string(host) + std::string(port) + std::string(user);
  const LibcryptoFunctions* crypto = Libcrypto();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (crypto == nullptr || crypto->EVP_Digest(input.data(), input.size(), digest, &size,
                                              crypto->EVP_sha1(), nullptr) != 1) {
    return "";
  }
  return Hex(digest, size);
}

std::string CanonicalHost(std::string_view host) {
  std::string name(host);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // Accepts only numeric addresses, so no name is ever looked up over the network.
  hints.ai_flags = AI_NUMERICHOST;
  addrinfo* found = nullptr;
  if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) == 0) {
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, ::freeaddrinfo);
    char numeric[NI_MAXHOST] = "";
    if (found->ai_next == nullptr &&
        ::getnameinfo(found->ai_addr, found->ai_addrlen, numeric, sizeof numeric, nullptr, 0,
                      NI_NUMERICHOST) == 0) {
      return ::strcasecmp(name.c_str(), numeric) == 0 ? name : std::string(numeric);
    }
  }
  // Reached by names, and by addresses that did not give exactly one printable result.
  for (char& c : name) c = AsciiLower(c);
  return name;
}

}  // namespace ssh
