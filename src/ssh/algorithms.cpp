#include "ssh/algorithms.h"

#include <utility>

#include "ssh/algorithm_list.h"
#include "ssh/ascii_lower.h"

namespace ssh {
namespace {

struct KindTable {
  std::string_view keyword;
  std::vector<std::string> defaults;
  // Offered only where the configuration asks for them.
  std::vector<std::string> others;
};

// The defaults are what OpenSSH's client offers by default that libssh 0.10
// implements, modern and fast first: AES-GCM runs on the processor's AES
// instructions and needs no separate MAC; ChaCha20-Poly1305 is as safe and
// quicker without them. The older entries (group exchange, SHA-1 MACs,
// AES-192) keep servers that offer nothing newer within reach, as they are
// with ssh. The others are what libssh can still speak and OpenSSH leaves
// out by default (SHA-1 key exchanges and signatures, CBC ciphers), for
// older devices whose users ask for them.
const std::array<KindTable, kAlgorithmKinds.size()>& Tables() {
  static const std::array<KindTable, kAlgorithmKinds.size()> tables = {{
      {"KexAlgorithms",
       {"curve25519-sha256", "curve25519-sha256@libssh.org", "ecdh-sha2-nistp256",
        "ecdh-sha2-nistp384", "ecdh-sha2-nistp521", "diffie-hellman-group-exchange-sha256",
        "diffie-hellman-group16-sha512", "diffie-hellman-group18-sha512",
        "diffie-hellman-group14-sha256"},
       {"diffie-hellman-group14-sha1", "diffie-hellman-group-exchange-sha1",
        "diffie-hellman-group1-sha1"}},
      // RSA keys only with SHA-2 signatures: "ssh-rsa" (SHA-1) stays out, as
      // it does by OpenSSH's default. libssh puts the types on record for the
      // host first. It never offers certificates for the host key: it cannot
      // check them.
      {"HostKeyAlgorithms",
       {"ssh-ed25519", "ecdsa-sha2-nistp256", "ecdsa-sha2-nistp384", "ecdsa-sha2-nistp521",
        "rsa-sha2-512", "rsa-sha2-256"},
       {"sk-ssh-ed25519@openssh.com", "sk-ecdsa-sha2-nistp256@openssh.com", "ssh-rsa"}},
      {"Ciphers",
       {"aes128-gcm@openssh.com", "aes256-gcm@openssh.com", "chacha20-poly1305@openssh.com",
        "aes128-ctr", "aes192-ctr", "aes256-ctr"},
       {"aes256-cbc", "aes192-cbc", "aes128-cbc", "3des-cbc"}},
      {"MACs",
       {"hmac-sha2-256-etm@openssh.com", "hmac-sha2-512-etm@openssh.com",
        "hmac-sha1-etm@openssh.com", "hmac-sha2-256", "hmac-sha2-512", "hmac-sha1"},
       {}},
      // libssh's own default, which the program has always left in place.
      {"PubkeyAcceptedAlgorithms",
       {"ssh-ed25519-cert-v01@openssh.com", "ecdsa-sha2-nistp521-cert-v01@openssh.com",
        "ecdsa-sha2-nistp384-cert-v01@openssh.com", "ecdsa-sha2-nistp256-cert-v01@openssh.com",
        "sk-ecdsa-sha2-nistp256-cert-v01@openssh.com", "rsa-sha2-512-cert-v01@openssh.com",
        "rsa-sha2-256-cert-v01@openssh.com", "ssh-ed25519", "ecdsa-sha2-nistp521",
        "ecdsa-sha2-nistp384", "ecdsa-sha2-nistp256", "sk-ssh-ed25519@openssh.com",
        "sk-ecdsa-sha2-nistp256@openssh.com", "rsa-sha2-512", "rsa-sha2-256"},
       {"sk-ssh-ed25519-cert-v01@openssh.com", "ssh-rsa-cert-v01@openssh.com", "ssh-rsa"}},
  }};
  return tables;
}

const KindTable& TableOf(AlgorithmKind kind) {
  return Tables()[static_cast<std::size_t>(kind)];
}

std::string LinePlace(const AlgorithmLine& line) {
  return line.file + " line " + std::to_string(line.line) + ": ";
}

}  // namespace

std::string_view AlgorithmKeyword(AlgorithmKind kind) {
  return TableOf(kind).keyword;
}

std::optional<AlgorithmKind> AlgorithmKindOfKeyword(std::string_view keyword) {
  const std::string lower = AsciiLower(keyword);
  if (lower == "pubkeyacceptedkeytypes") return AlgorithmKind::kPublicKey;
  for (AlgorithmKind kind : kAlgorithmKinds) {
    if (lower == AsciiLower(AlgorithmKeyword(kind))) return kind;
  }
  return std::nullopt;
}

const std::vector<std::string>& DefaultAlgorithms(AlgorithmKind kind) {
  return TableOf(kind).defaults;
}

const std::vector<std::string>& KnownAlgorithms(AlgorithmKind kind) {
  static const std::array<std::vector<std::string>, kAlgorithmKinds.size()> known = [] {
    std::array<std::vector<std::string>, kAlgorithmKinds.size()> lists;
    for (AlgorithmKind each : kAlgorithmKinds) {
      std::vector<std::string>& list = lists[static_cast<std::size_t>(each)];
      list = TableOf(each).defaults;
      list.insert(list.end(), TableOf(each).others.begin(), TableOf(each).others.end());
    }
    return lists;
  }();
  return known[static_cast<std::size_t>(kind)];
}

AlgorithmChoices DefaultAlgorithmChoices(std::string host) {
  AlgorithmChoices chosen;
  chosen.host = std::move(host);
  for (AlgorithmKind kind : kAlgorithmKinds) {
    chosen.choices[static_cast<std::size_t>(kind)].names = DefaultAlgorithms(kind);
  }
  return chosen;
}

Result<AlgorithmChoices> ChooseAlgorithms(std::string host,
                                          const std::map<AlgorithmKind, AlgorithmLine>& lines) {
  AlgorithmChoices chosen = DefaultAlgorithmChoices(std::move(host));
  for (const auto& [kind, line] : lines) {
    std::vector<std::string> names =
        ResolveAlgorithmList(line.value, DefaultAlgorithms(kind), KnownAlgorithms(kind));
    if (names.empty()) {
      return Status::Error(LinePlace(line) + std::string(AlgorithmKeyword(kind)) + " \"" +
                           line.value + "\": leaves no algorithm that lanscry supports");
    }
    chosen.choices[static_cast<std::size_t>(kind)] = AlgorithmChoice{std::move(names), line};
  }
  return chosen;
}

}  // namespace ssh
