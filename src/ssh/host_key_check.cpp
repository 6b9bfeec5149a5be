/*
 * Decides whether a handshake may go on with the key the server presented. CheckHostKey reads the
 * key through Presented, has the known-hosts file judged for that host and port, and turns the
 * verdict into nullopt (go on) or a DialFailure whose text tells the user what was found. Only an
 * unknown key can lead to a question, and only when there is a prompter; AskAndRecord then asks
 * and appends the accepted key to the file. The session must already have received the server's
 * key, and nothing here changes it.
 */
#include "ssh/host_key_check.h"

#include <memory>

#include "ssh/known_hosts.h"
#include "ssh/library.h"

namespace ssh {
namespace {

// The server's key in the forms the messages need.
struct PresentedKey {
  // Compared with the file's entries and written to it, so type and base64 must be in that file's
  // spelling; the other fields serve only messages.
  HostKey key;              // as known_hosts records it
  std::string displayType;  // "ED25519", as OpenSSH shows it
  std::string shortType;    // "ed25519", as ssh-keyscan -t and the key file names take it
  std::string fingerprint;  // "SHA256:..."
};

using KeyHandle = std::unique_ptr<ssh_key_struct, decltype(LibsshFunctions::ssh_key_free)>;

struct TypeNames {
  const char* display;
  const char* shortName;
};

// The three ECDSA curves share one name because ssh-keyscan -t and the host key file names do not
// tell them apart. The curve is not lost: PresentedKey::key.type holds the full name, such as
// ecdsa-sha2-nistp256, and that is what gets compared.
TypeNames NamesOf(enum ssh_keytypes_e type) {
  switch (type) {
    case SSH_KEYTYPE_ED25519:
      return {"ED25519", "ed25519"};
    case SSH_KEYTYPE_ECDSA_P256:
    case SSH_KEYTYPE_ECDSA_P384:
    case SSH_KEYTYPE_ECDSA_P521:
      return {"ECDSA", "ecdsa"};
    case SSH_KEYTYPE_RSA:
      return {"RSA", "rsa"};
    default:
      return {"UNKNOWN", "unknown"};
  }
}

// Gathers every form of the key or gives nullopt, never a half-filled result. The library hands
// out the key, the base64 text, the hash and the fingerprint as separate allocations, each with
// its own release function, so each text is copied before it is freed.
std::optional<PresentedKey> Presented(ssh_session session) {
  ssh_key raw = nullptr;
  if (Libssh().ssh_get_server_publickey(session, &raw) != SSH_OK) return std::nullopt;
  // Owns the key from here on, so that the early returns below release it too.
  KeyHandle key(raw, Libssh().ssh_key_free);
  char* base64 = nullptr;
  if (Libssh().ssh_pki_export_pubkey_base64(key.get(), &base64) != SSH_OK) return std::nullopt;
  PresentedKey presented;
  presented.key.base64 = base64;
  Libssh().ssh_string_free_char(base64);
  enum ssh_keytypes_e type = Libssh().ssh_key_type(key.get());
  const char* typeName = Libssh().ssh_key_type_to_char(type);
  // Building a std::string from a null pointer is undefined, hence the empty name.
  presented.key.type = typeName != nullptr ? typeName : "";
  TypeNames names = NamesOf(type);
  presented.displayType = names.display;
  presented.shortType = names.shortName;
  unsigned char* hash = nullptr;
  size_t length = 0;
  if (Libssh().ssh_get_publickey_hash(key.get(), SSH_PUBLICKEY_HASH_SHA256, &hash, &length) !=
      SSH_OK) {
    return std::nullopt;
  }
  char* fingerprint = Libssh().ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, length);
  // The fingerprint is a text of its own, so the hash can go before the result is looked at, which
  // covers the failure return as well.
  Libssh().ssh_clean_pubkey_hash(&hash);
  if (fingerprint == nullptr) return std::nullopt;
  presented.fingerprint = fingerprint;
  Libssh().ssh_string_free_char(fingerprint);
  return presented;
}

// "ED25519 key SHA256:..."
std::string Describe(const PresentedKey& presented) {
  return presented.displayType + " key " + presented.fingerprint;
}

// For port 2222 and an Ed25519 key this gives "ssh-keyscan -t ed25519 -p 2222 host >> file". The
// host is written bare, without brackets, because the port travels in -p.
std::string KeyscanCommand(const Endpoint& server, const PresentedKey& presented,
                           const std::string& file) {
  std::string command = "ssh-keyscan -t " + presented.shortType;
  if (server.Port != 22) command += " -p " + std::to_string(server.Port);
  return command + " " + server.Host + " >> " + file;
}

// ssh-keygen -R needs the name exactly as the file records it, "[host]:2222" for port 2222 but
// plain "host" for 22. The quotes keep a shell from taking the brackets as a pattern.
std::string RemoveCommand(const Endpoint& server, const std::string& file) {
  return "ssh-keygen -R '" + KnownHostsName(server.Host, server.Port) + "' -f " + file;
}

// Used when nobody can be asked: the text gives both the fingerprint to compare on the device and
// the command that records the key.
DialFailure Unknown(const Endpoint& server, const PresentedKey& presented,
                    const std::string& file) {
  return DialFailure::Plain(
      "ssh: the host key of " + server.String() + " is not known (" + Describe(presented) +
      "); if the device shows the same fingerprint (ssh-keygen -lf "
      "/etc/ssh/ssh_host_" +
      presented.shortType +
      "_key.pub on the device), record its key with: " + KeyscanCommand(server, presented, file));
}

// Not reported as a changed key, since the record holds no key of the presented type to compare
// with. It still fails without a question, because a substituted server could present another
// type.
DialFailure OtherType(const Endpoint& server, const PresentedKey& presented,
                      const std::string& file, const KnownHostsVerdict& verdict) {
  return DialFailure::Plain("ssh: the host key of " + server.String() + " is not known (" +
                            Describe(presented) + "), but " + file + ":" +
                            std::to_string(verdict.line) + " records a key of another type (" +
                            verdict.recordedType +
                            ") for it; if the device's keys were replaced, remove that entry "
                            "with: " +
                            RemoveCommand(server, file));
}

DialFailure Changed(const Endpoint& server, const PresentedKey& presented, const std::string& file,
                    const KnownHostsVerdict& verdict) {
  return DialFailure::Plain(
      "ssh: WARNING: the host key of " + server.String() + " has changed (now " +
      Describe(presented) +
      "): someone may be intercepting the connection, or the device was reset; the key on "
      "record is at " +
      file + ":" + std::to_string(verdict.line) +
      "; if the change is expected, remove that entry with: " + RemoveCommand(server, file));
}

// Unlike the other refusals, this one offers no command: a revoked key is not to be brought back
// by editing the file.
DialFailure Revoked(const Endpoint& server, const PresentedKey& presented, const std::string& file,
                    const KnownHostsVerdict& verdict) {
  return DialFailure::Plain("ssh: the host key of " + server.String() + " (" + Describe(presented) +
                            ") is marked as revoked in " + file + ":" +
                            std::to_string(verdict.line) + "; refusing to connect");
}

// Asks as ssh does; true when the person typed yes.
bool PersonTrusts(Prompter& prompter, const Endpoint& server, const PresentedKey& presented) {
  std::string question = "The authenticity of host '" + KnownHostsName(server.Host, server.Port) +
                         "' can't be established.\n" + presented.displayType +
                         " key fingerprint is " + presented.fingerprint +
                         ".\nAre you sure you want to continue connecting (yes/no)? ";
  for (;;) {
    // No answer at all counts as a refusal.
    std::optional<std::string> answer = prompter.AskLine(question);
    if (!answer || *answer == "no") return false;
    // Pasting the fingerprint is accepted as well, and proves that it was compared. The match is
    // exact, so "Yes" or "y" only brings the shorter question again.
    if (*answer == "yes" || *answer == presented.fingerprint) return true;
    question = "Please type 'yes' or 'no': ";
  }
}

// Returns nullopt once the person accepts, whether or not the file could be written; a refusal
// leaves the file untouched.
std::optional<DialFailure> AskAndRecord(Prompter& prompter, const Endpoint& server,
                                        const PresentedKey& presented, const std::string& file) {
  if (!PersonTrusts(prompter, server, presented)) {
    return DialFailure::Plain("ssh: host key verification failed: the host key of " +
                              server.String() + " was not accepted");
  }
  // The key was accepted for this connection; failing to record it only
  // means being asked again next time, as with ssh.
  Status recorded = AppendKnownHost(file, KnownHostsLine(server.Host, server.Port, presented.key));
  if (recorded.ok()) {
    prompter.Tell("Warning: Permanently added '" + KnownHostsName(server.Host, server.Port) +
                  "' (" + presented.displayType + ") to the list of known hosts.");
  } else {
    prompter.Tell("Failed to add the host to the list of known hosts (" + recorded.message() +
                  ").");
  }
  return std::nullopt;
}

}  // namespace

std::optional<DialFailure> CheckHostKey(ssh_session session, const Endpoint& server,
                                        const std::string& knownHostsFile, Prompter* prompter) {
  std::optional<PresentedKey> presented = Presented(session);
  if (!presented) {
    return DialFailure::Plain("ssh: cannot read the host key of " + server.String() + ": " +
                              Libssh().ssh_get_error(session));
  }
  // A file that does not exist is not an error here: it gives a default verdict. One that exists
  // but cannot be read stops the connection, as a revocation or a changed key in it would go
  // unseen.
  Result<KnownHostsVerdict> verdict =
      CheckKnownHostsFile(knownHostsFile, server.Host, server.Port, presented->key);
  if (!verdict.ok()) return DialFailure::Plain("ssh: " + verdict.status().message());
  switch (verdict.value().kind) {
    case KnownHostsVerdict::kKnown:
      return std::nullopt;
    case KnownHostsVerdict::kUnknown:
      // The sole path to a question. The verdicts below fail even with a person present, so a
      // habitual yes cannot override a conflicting record.
      if (prompter != nullptr) return AskAndRecord(*prompter, server, *presented, knownHostsFile);
      return Unknown(server, *presented, knownHostsFile);
    case KnownHostsVerdict::kOtherType:
      return OtherType(server, *presented, knownHostsFile, verdict.value());
    case KnownHostsVerdict::kChanged:
      return Changed(server, *presented, knownHostsFile, verdict.value());
    case KnownHostsVerdict::kRevoked:
      return Revoked(server, *presented, knownHostsFile, verdict.value());
  }
  // Reached only if kind holds none of the listed values; refusing keeps such a verdict from
  // passing as trust.
  return Unknown(server, *presented, knownHostsFile);
}

}  // namespace ssh
