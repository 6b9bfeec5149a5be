// The algorithms a login offers, of each kind the user's ssh configuration
// may choose: what the program offers by default, what the SSH library can
// offer at all, and what ~/.ssh/config made of them for one host.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace ssh {

enum class AlgorithmKind { kKeyExchange, kHostKey, kCipher, kMac, kPublicKey };

inline constexpr std::array<AlgorithmKind, 5> kAlgorithmKinds = {
    AlgorithmKind::kKeyExchange, AlgorithmKind::kHostKey, AlgorithmKind::kCipher,
    AlgorithmKind::kMac, AlgorithmKind::kPublicKey};

// The ssh_config keyword that chooses the kind: "KexAlgorithms",
// "HostKeyAlgorithms", "Ciphers", "MACs", "PubkeyAcceptedAlgorithms".
std::string_view AlgorithmKeyword(AlgorithmKind kind);

// The kind a keyword chooses, in any case; PubkeyAcceptedKeyTypes is the old
// name of PubkeyAcceptedAlgorithms.
std::optional<AlgorithmKind> AlgorithmKindOfKeyword(std::string_view keyword);

// What the program offers when the configuration says nothing, most
// preferred first.
const std::vector<std::string>& DefaultAlgorithms(AlgorithmKind kind);

// Every name of the kind the SSH library can offer: the defaults, then the
// rest, strongest first.
const std::vector<std::string>& KnownAlgorithms(AlgorithmKind kind);

// A keyword's value where the configuration gave it for a host.
struct AlgorithmLine {
  std::string value;  // as written: "+ssh-rsa"
  std::string file;   // the file it is in
  int line = 0;       // its line number there
  // Whether its block is for that host alone (a Host line whose patterns
  // name only the host as typed), so that changing it changes nothing else.
  bool hostOnly = false;

  bool operator==(const AlgorithmLine&) const = default;
};

// What one kind offers, and what decided it.
struct AlgorithmChoice {
  std::vector<std::string> names;     // most preferred first
  std::optional<AlgorithmLine> line;  // none: the default
};

// The algorithms of a login to one host.
struct AlgorithmChoices {
  // The host as typed, which a Host line of the configuration names.
  std::string host;
  std::array<AlgorithmChoice, kAlgorithmKinds.size()> choices;

  const AlgorithmChoice& operator[](AlgorithmKind kind) const {
    return choices[static_cast<std::size_t>(kind)];
  }
};

// The defaults, for host.
AlgorithmChoices DefaultAlgorithmChoices(std::string host);

// The defaults as lines change them (ResolveAlgorithmList). Names the library
// does not know are passed over, as a configuration written for ssh may hold
// some; a line that leaves none of its kind fails with
// "<file> line <n>: <Keyword> \"<value>\": leaves no algorithm that lanscry supports".
Result<AlgorithmChoices> ChooseAlgorithms(std::string host,
                                          const std::map<AlgorithmKind, AlgorithmLine>& lines);

}  // namespace ssh
