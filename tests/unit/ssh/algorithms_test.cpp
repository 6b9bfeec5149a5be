/*
 * Pins down which SSH algorithms are offered by default, which names are known, and how
 * configuration lines change the choice. The expected defaults are written out in full, while the
 * table of known names is compared with the linked libssh by trying names on real sessions.
 * Configuration lines are then passed to ChooseAlgorithms, which yields either a list of names for
 * each kind or an error that quotes the line. No test opens a network connection.
 */
#include "ssh/algorithms.h"

#include <gtest/gtest.h>
#include <libssh/libssh.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "ssh/algorithm_list.h"

namespace ssh {
namespace {

using Names = std::vector<std::string>;

bool Holds(const Names& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// What the program offered before the configuration could choose: the lists
// it set on every session, and libssh's own for the keys it signs with.
TEST(Algorithms, DefaultsAreWhatTheProgramAlwaysOffered) {
  // The lists are spelled out here, not derived from the tables under test, so an edit to a
  // default shows up as a failure. Their order is part of the check: in SSH the client's order of
  // preference decides which common algorithm is used.
  const std::map<AlgorithmKind, std::string> offered = {
      {AlgorithmKind::kKeyExchange,
       "curve25519-sha256,curve25519-sha256@libssh.org,ecdh-sha2-nistp256,ecdh-sha2-nistp384,"
       "ecdh-sha2-nistp521,diffie-hellman-group-exchange-sha256,diffie-hellman-group16-sha512,"
       "diffie-hellman-group18-sha512,diffie-hellman-group14-sha256"},
      {AlgorithmKind::kHostKey,
       "ssh-ed25519,ecdsa-sha2-nistp256,ecdsa-sha2-nistp384,ecdsa-sha2-nistp521,rsa-sha2-512,"
       "rsa-sha2-256"},
      {AlgorithmKind::kCipher,
       "aes128-gcm@openssh.com,aes256-gcm@openssh.com,chacha20-poly1305@openssh.com,aes128-ctr,"
       "aes192-ctr,aes256-ctr"},
      {AlgorithmKind::kMac,
       "hmac-sha2-256-etm@openssh.com,hmac-sha2-512-etm@openssh.com,hmac-sha1-etm@openssh.com,"
       "hmac-sha2-256,hmac-sha2-512,hmac-sha1"},
      {AlgorithmKind::kPublicKey,
       "ssh-ed25519-cert-v01@openssh.com,ecdsa-sha2-nistp521-cert-v01@openssh.com,"
       "ecdsa-sha2-nistp384-cert-v01@openssh.com,ecdsa-sha2-nistp256-cert-v01@openssh.com,"
       "sk-ecdsa-sha2-nistp256-cert-v01@openssh.com,rsa-sha2-512-cert-v01@openssh.com,"
       "rsa-sha2-256-cert-v01@openssh.com,ssh-ed25519,ecdsa-sha2-nistp521,ecdsa-sha2-nistp384,"
       "ecdsa-sha2-nistp256,sk-ssh-ed25519@openssh.com,sk-ecdsa-sha2-nistp256@openssh.com,"
       "rsa-sha2-512,rsa-sha2-256"},
  };
  const AlgorithmChoices defaults = DefaultAlgorithmChoices("udm");
  EXPECT_EQ(defaults.host, "udm");
  // The at() call throws for a kind with no entry in the map, so a kind added to kAlgorithmKinds
  // fails here until its default list is written down.
  for (AlgorithmKind kind : kAlgorithmKinds) {
    EXPECT_EQ(JoinAlgorithmList(DefaultAlgorithms(kind)), offered.at(kind))
        << static_cast<int>(kind);
    EXPECT_EQ(defaults[kind].names, DefaultAlgorithms(kind));
    // An unset line marks a choice that comes from the defaults and not from a configuration file.
    EXPECT_FALSE(defaults[kind].line.has_value());
  }
}

// Ciphers and MACs have one libssh option for each direction; the client-to-server one stands for
// both here. The public key case leaves the switch and reaches the final return, so the function
// has a result on each path without a default label.
ssh_options_e OptionOf(AlgorithmKind kind) {
  switch (kind) {
    case AlgorithmKind::kKeyExchange:
      return SSH_OPTIONS_KEY_EXCHANGE;
    case AlgorithmKind::kHostKey:
      return SSH_OPTIONS_HOSTKEYS;
    case AlgorithmKind::kCipher:
      return SSH_OPTIONS_CIPHERS_C_S;
    case AlgorithmKind::kMac:
      return SSH_OPTIONS_HMAC_C_S;
    case AlgorithmKind::kPublicKey:
      break;
  }
  return SSH_OPTIONS_PUBLICKEY_ACCEPTED_TYPES;
}

// libssh keeps the names it implements and refuses a list of none.
bool LibraryTakes(AlgorithmKind kind, const std::string& name) {
  // A new session for each name keeps one probe from affecting the next. Names are tried one at a
  // time because in a longer list libssh would drop an unknown name and still report success.
  ssh_session session = ssh_new();
  const bool taken = ssh_options_set(session, OptionOf(kind), name.c_str()) == SSH_OK;
  ssh_free(session);
  return taken;
}

// Every name OpenSSH 9.2 knows of each kind (ssh -Q kex, cipher, mac,
// key-sig), whether libssh implements it or not.
const std::map<AlgorithmKind, Names>& OpenSSHNames() {
  // Host keys and user keys share these signature names. The list is a static of its own, built
  // before the map below, which copies it into two entries.
  static const Names keys = {"ssh-ed25519",
                             "ssh-ed25519-cert-v01@openssh.com",
                             "sk-ssh-ed25519@openssh.com",
                             "sk-ssh-ed25519-cert-v01@openssh.com",
                             "ecdsa-sha2-nistp256",
                             "ecdsa-sha2-nistp256-cert-v01@openssh.com",
                             "ecdsa-sha2-nistp384",
                             "ecdsa-sha2-nistp384-cert-v01@openssh.com",
                             "ecdsa-sha2-nistp521",
                             "ecdsa-sha2-nistp521-cert-v01@openssh.com",
                             "sk-ecdsa-sha2-nistp256@openssh.com",
                             "sk-ecdsa-sha2-nistp256-cert-v01@openssh.com",
                             "webauthn-sk-ecdsa-sha2-nistp256@openssh.com",
                             "ssh-dss",
                             "ssh-dss-cert-v01@openssh.com",
                             "ssh-rsa",
                             "ssh-rsa-cert-v01@openssh.com",
                             "rsa-sha2-256",
                             "rsa-sha2-256-cert-v01@openssh.com",
                             "rsa-sha2-512",
                             "rsa-sha2-512-cert-v01@openssh.com"};
  // Built on the first call and kept until the program ends, so the reference handed out stays
  // valid.
  static const std::map<AlgorithmKind, Names> names = {
      {AlgorithmKind::kKeyExchange,
       {"diffie-hellman-group1-sha1", "diffie-hellman-group14-sha1",
        "diffie-hellman-group14-sha256", "diffie-hellman-group16-sha512",
        "diffie-hellman-group18-sha512", "diffie-hellman-group-exchange-sha1",
        "diffie-hellman-group-exchange-sha256", "ecdh-sha2-nistp256", "ecdh-sha2-nistp384",
        "ecdh-sha2-nistp521", "curve25519-sha256", "curve25519-sha256@libssh.org",
        "sntrup761x25519-sha512@openssh.com"}},
      {AlgorithmKind::kHostKey, keys},
      {AlgorithmKind::kCipher,
       {"3des-cbc", "aes128-cbc", "aes192-cbc", "aes256-cbc", "aes128-ctr", "aes192-ctr",
        "aes256-ctr", "aes128-gcm@openssh.com", "aes256-gcm@openssh.com",
        "chacha20-poly1305@openssh.com"}},
      {AlgorithmKind::kMac,
       {"hmac-sha1", "hmac-sha1-96", "hmac-sha2-256", "hmac-sha2-512", "hmac-md5", "hmac-md5-96",
        "umac-64@openssh.com", "umac-128@openssh.com", "hmac-sha1-etm@openssh.com",
        "hmac-sha1-96-etm@openssh.com", "hmac-sha2-256-etm@openssh.com",
        "hmac-sha2-512-etm@openssh.com", "hmac-md5-etm@openssh.com", "hmac-md5-96-etm@openssh.com",
        "umac-64-etm@openssh.com", "umac-128-etm@openssh.com"}},
      {AlgorithmKind::kPublicKey, keys},
  };
  return names;
}

// The tables name exactly what the linked libssh implements: a name it lacks
// would be dropped from the offer without a word, one it has but the table
// lacks could never be asked for. The exception: libssh takes host
// certificates in its list but never offers them.
TEST(Algorithms, KnownNamesAreWhatTheLinkedLibsshImplements) {
  // Three checks run for each kind: the defaults are a subset of the known names, libssh takes
  // each known name, and for the OpenSSH names the table and the library agree. The last one finds
  // a name that libssh implements but the table lacks, which the first two cannot see.
  for (AlgorithmKind kind : kAlgorithmKinds) {
    const Names& known = KnownAlgorithms(kind);
    for (const std::string& name : DefaultAlgorithms(kind)) EXPECT_TRUE(Holds(known, name)) << name;
    for (const std::string& name : known) EXPECT_TRUE(LibraryTakes(kind, name)) << name;
    for (const std::string& name : OpenSSHNames().at(kind)) {
      const bool certificate = name.find("-cert-") != std::string::npos;
      // For host keys the table must lack certificates although the library accepts them, so the
      // comparison below would fail and is skipped. Certificates of the public key kind do go
      // through it.
      if (kind == AlgorithmKind::kHostKey && certificate) {
        EXPECT_FALSE(Holds(known, name)) << name;
        continue;
      }
      EXPECT_EQ(Holds(known, name), LibraryTakes(kind, name)) << name;
    }
  }
}

TEST(Algorithms, KeywordsAreReadInAnyCase) {
  struct Case {
    const char* keyword;
    std::optional<AlgorithmKind> kind;
  };
  // Two spellings lead to the public key kind. The rows without a kind are near misses:
  // "KexAlgorithm" and "Cipher" lack the final s, and "HostKeyAlias" only shares its beginning
  // with a real keyword. A match by prefix would fail on them.
  const Case cases[] = {
      {"KexAlgorithms", AlgorithmKind::kKeyExchange},
      {"kexalgorithms", AlgorithmKind::kKeyExchange},
      {"HOSTKEYALGORITHMS", AlgorithmKind::kHostKey},
      {"Ciphers", AlgorithmKind::kCipher},
      {"macs", AlgorithmKind::kMac},
      {"PubkeyAcceptedAlgorithms", AlgorithmKind::kPublicKey},
      {"PubkeyAcceptedKeyTypes", AlgorithmKind::kPublicKey},
      {"KexAlgorithm", std::nullopt},
      {"HostKeyAlias", std::nullopt},
      {"Cipher", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(AlgorithmKindOfKeyword(c.keyword), c.kind) << c.keyword;
  // The keyword given out for a kind must read back as that kind, since messages use it to tell
  // the user what to write.
  for (AlgorithmKind kind : kAlgorithmKinds) {
    EXPECT_EQ(AlgorithmKindOfKeyword(AlgorithmKeyword(kind)), kind);
  }
}

// The path is fixed and the line number is chosen by the caller; both turn up in the error texts
// that the last test compares.
AlgorithmLine Line(std::string value, int line, bool hostOnly = true) {
  return AlgorithmLine{std::move(value), "/home/ann/.ssh/config", line, hostOnly};
}

TEST(Algorithms, LinesChangeOnlyTheirKind) {
  const std::map<AlgorithmKind, AlgorithmLine> lines = {
      {AlgorithmKind::kKeyExchange, Line("+diffie-hellman-group14-sha1", 2)},
      {AlgorithmKind::kHostKey, Line("ssh-ed25519-cert-v01@openssh.com,ssh-rsa", 3)},
      {AlgorithmKind::kPublicKey, Line("+ssh-rsa", 4)},
  };
  Result<AlgorithmChoices> chosen = ChooseAlgorithms("udm", lines);
  // A fatal check, because the lines after it use the value, which exists only on success.
  ASSERT_TRUE(chosen.ok()) << chosen.status().message();
  // Refers into the result above, which has to stay alive for the rest of the test.
  const AlgorithmChoices& choices = chosen.value();
  EXPECT_EQ(choices.host, "udm");
  // A leading "+" appends, so the expected list is the default with the new name at its end.
  Names kex = DefaultAlgorithms(AlgorithmKind::kKeyExchange);
  kex.push_back("diffie-hellman-group14-sha1");
  EXPECT_EQ(choices[AlgorithmKind::kKeyExchange].names, kex);
  // The line is kept beside the names it produced, so that a later message can quote it with its
  // place.
  EXPECT_EQ(choices[AlgorithmKind::kKeyExchange].line, lines.at(AlgorithmKind::kKeyExchange));
  // libssh never offers a host certificate: asking for one adds nothing.
  EXPECT_EQ(choices[AlgorithmKind::kHostKey].names, Names{"ssh-rsa"});
  // Here too the "+" puts the name after the defaults, so ssh-rsa is the last choice.
  EXPECT_EQ(choices[AlgorithmKind::kPublicKey].names.back(), "ssh-rsa");
  // The kinds the map does not mention keep their defaults and carry no line.
  for (AlgorithmKind kind : {AlgorithmKind::kCipher, AlgorithmKind::kMac}) {
    EXPECT_EQ(choices[kind].names, DefaultAlgorithms(kind));
    EXPECT_FALSE(choices[kind].line.has_value());
  }
}

TEST(Algorithms, ALineThatLeavesNothingIsAnError) {
  struct Case {
    AlgorithmKind kind;
    const char* value;
    const char* want;
  };
  // "-*" removes the whole default list. The other values are plain lists, which replace the
  // default, and hold only names that the table of known names lacks, so nothing is left of them
  // either.
  const Case cases[] = {
      {AlgorithmKind::kCipher, "-*",
       "/home/ann/.ssh/config line 7: Ciphers \"-*\": leaves no algorithm that lanscry supports"},
      {AlgorithmKind::kKeyExchange, "sntrup761x25519-sha512@openssh.com",
       "/home/ann/.ssh/config line 7: KexAlgorithms \"sntrup761x25519-sha512@openssh.com\": "
       "leaves no algorithm that lanscry supports"},
      {AlgorithmKind::kMac, "umac-64@openssh.com,hmac-md5",
       "/home/ann/.ssh/config line 7: MACs \"umac-64@openssh.com,hmac-md5\": leaves no "
       "algorithm that lanscry supports"},
      {AlgorithmKind::kHostKey, "ssh-rsa-cert-v01@openssh.com",
       "/home/ann/.ssh/config line 7: HostKeyAlgorithms \"ssh-rsa-cert-v01@openssh.com\": "
       "leaves no algorithm that lanscry supports"},
  };
  for (const Case& c : cases) {
    // The 7 given to Line is the line number in the expected messages. The map has a single entry,
    // so the error can only come from the kind under test.
    Result<AlgorithmChoices> chosen = ChooseAlgorithms("udm", {{c.kind, Line(c.value, 7)}});
    ASSERT_FALSE(chosen.ok()) << c.value;
    EXPECT_EQ(chosen.status().message(), c.want);
  }
}

}  // namespace
}  // namespace ssh
