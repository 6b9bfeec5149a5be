/*
 * Turns libssh's error strings and the record of a login attempt into two texts, one for the debug
 * log and one that tells the user the cause and often the next step. The channel and key exchange
 * paths parse libssh's wording into a small struct and build sentences from that; when the wording
 * does not match, the callers fall back on libssh's own words or return no value. A refused login
 * goes from LoginAttempts through Failures and NextStep instead. No state is kept between calls,
 * but the matched strings must stay equal to libssh's wording.
 */
#include "ssh/dial_errors.h"

#include <cstdio>
#include <string>

#include "ssh/algorithm_list.h"

namespace ssh {
namespace {

// The codes are RFC 4254's for a refused channel. A code outside 1 to 4 keeps its number in the
// text: 7 gives "unknown reason 7".
std::string ReasonName(unsigned code) {
  switch (code) {
    case 1:
      return "administratively prohibited";
    case 2:
      return "connect failed";
    case 3:
      return "unknown channel type";
    case 4:
      return "resource shortage";
    default:
      return "unknown reason " + std::to_string(code);
  }
}

// RFC 4254's reason for a channel the server could not connect.
constexpr unsigned kConnectFailed = 2;

// A server's refusal of a channel: the reason code and its own words.
struct ChannelRefusal {
  unsigned code = 0;
  std::string description;  // empty when the server gave none
};

// libssh words a refusal as "Channel opening failure: channel <id> error
// (<reason code>) <server's description>".
std::optional<ChannelRefusal> ParseChannelRefusal(std::string_view libsshText) {
  // sscanf reads up to a terminating null, which a string_view does not promise, hence the copy.
  const std::string text(libsshText);
  unsigned channel = 0;
  ChannelRefusal refusal;
  // %n is not counted in sscanf's result and is stored only once the ')' before it has matched. A
  // text cut off right after the code still returns 2 but leaves consumed at -1, which the test
  // below turns into no value.
  int consumed = -1;
  if (std::sscanf(text.c_str(), "Channel opening failure: channel %u error (%u)%n", &channel,
                  &refusal.code, &consumed) != 2 ||
      consumed < 0) {
    return std::nullopt;
  }
  // For "Channel opening failure: channel 43 error (2) Connection refused" the rest after the ')'
  // is " Connection refused"; the one separating space is then dropped.
  refusal.description = text.substr(static_cast<size_t>(consumed));
  if (!refusal.description.empty() && refusal.description.front() == ' ') {
    refusal.description.erase(0, 1);
  }
  return refusal;
}

// "[a b c]"
std::string MethodList(const std::vector<std::string>& methods) {
  std::string text = "[";
  for (const std::string& method : methods) {
    // The size passes 1 once a name follows the bracket, so no space comes before the first name.
    // An empty list gives "[]".
    if (text.size() > 1) text += ' ';
    text += method;
  }
  return text + "]";
}

bool Contains(const std::vector<std::string>& list, const std::string& item) {
  for (const std::string& entry : list) {
    if (entry == item) return true;
  }
  return false;
}

// "a", "a and b", "a, b and c"
std::string Enumeration(const std::vector<std::string>& items) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    // With three items, i = 1 gets ", " and i = 2, the last, gets " and ". With two, only " and "
    // is used.
    if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
    text += items[i];
  }
  return text;
}

// The source is shown as it stands, except that "the prompt" is compared literally to get a more
// natural phrase; whoever fills PasswordOrigin has to keep that spelling.
std::string PasswordName(const PasswordOrigin& password) {
  if (password.source.empty()) return "the empty password";
  if (password.source == "the prompt") return "the password typed at the prompt";
  return "the password from " + password.source;
}

// An empty source means that no password was given, so the text says how to give one instead of
// calling the password refused.
std::string PasswordRefused(const PasswordOrigin& password) {
  if (password.source.empty()) {
    return "no password is set: give it with --password, UDM_SSH_PASSWORD or .env";
  }
  return PasswordName(password) + " was not accepted";
}

// Every step the server took, each named once: a key, or the password
// (whether "password" or "keyboard-interactive" carried it).
std::string AcceptedSteps(const std::vector<std::string>& accepted,
                          const PasswordOrigin& password) {
  std::vector<std::string> names;
  for (const std::string& method : accepted) {
    std::string name = method == "publickey" ? "a key" : PasswordName(password);
    // With "password" and "keyboard-interactive" both accepted, the two map to the same name and
    // it is listed once, which also keeps the verb at "was".
    if (!Contains(names, name)) names.push_back(name);
  }
  return Enumeration(names) + (names.size() > 1 ? " were" : " was") + " accepted";
}

// Expects at least one key: an empty list would take the plural branch and name no files. Two keys
// a and b give the command "ssh-add a b".
std::string LockedKeys(const std::vector<std::string>& keys) {
  std::string files = Enumeration(keys);
  std::string command = "ssh-add";
  for (const std::string& key : keys) command += " " + key;
  if (keys.size() == 1) {
    return "the key " + files +
           " is encrypted and its passphrase could not be asked without a terminal; put the key "
           "in the agent with: " +
           command;
  }
  return "the keys " + files +
         " are encrypted and their passphrases could not be asked without a terminal; put the "
         "keys in the agent with: " +
         command;
}

// Why the last steps failed, in the order the user would fix them.
std::vector<std::string> Failures(const LoginAttempts& attempts) {
  std::vector<std::string> failures;
  // A password that was never tried adds nothing here, and neither does one accepted as a partial
  // step, so that it is not blamed.
  if (attempts.password.tried && !attempts.password.accepted) {
    failures.push_back(PasswordRefused(attempts.password));
  }
  if (!attempts.lockedKeys.empty()) failures.push_back(LockedKeys(attempts.lockedKeys));
  return failures;
}

std::string Seconds(std::chrono::seconds limit) {
  return std::to_string(limit.count()) + " s";
}

// The separator goes in only once text holds something, so an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& parts, const std::string& separator) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : separator) + part;
  return text;
}

// What the user can do about a refused login. A step the server accepted is
// never blamed: it is named as accepted, followed by what is still missing.
std::string NextStep(const LoginAttempts& attempts) {
  std::vector<std::string> failures = Failures(attempts);
  if (attempts.accepted.empty()) {
    // Known failures take precedence; the bare list of methods is told only when neither the
    // password nor a locked key explains the refusal.
    if (!failures.empty()) return Joined(failures, ", and ");
    return "the server accepts only " + MethodList(attempts.offered) +
           ", and no key offered was accepted";
  }
  // This has to run before the accepted steps are put in front, since failures would no longer be
  // empty then. It blames the keys only if the server still asks for one.
  if (failures.empty() && Contains(attempts.offered, "publickey")) {
    failures.push_back("no key offered was accepted");
  }
  // With "publickey" accepted, [password] still offered and the password from .env refused, the
  // result is "a key was accepted, but the server also requires [password], and the password from
  // .env was not accepted".
  failures.insert(failures.begin(), AcceptedSteps(attempts.accepted, attempts.password) +
                                        ", but the server also requires " +
                                        MethodList(attempts.offered));
  return Joined(failures, ", and ");
}

// What libssh found no match for, and what the server offered of it.
struct Unmatched {
  AlgorithmKind kind;
  std::vector<std::string> offered;
};

// libssh names each list of the key exchange message so (0.10's words).
std::optional<AlgorithmKind> KindOfList(std::string_view list) {
  if (list == "kex algos") return AlgorithmKind::kKeyExchange;
  if (list == "server host key algo") return AlgorithmKind::kHostKey;
  // Ciphers and MACs are negotiated separately for the two directions, but one ssh_config keyword
  // covers both, so the directions share a kind.
  if (list == "encryption client->server" || list == "encryption server->client") {
    return AlgorithmKind::kCipher;
  }
  if (list == "mac algo client->server" || list == "mac algo server->client") {
    return AlgorithmKind::kMac;
  }
  return std::nullopt;
}

// Names in a key exchange list that announce extensions of the protocol
// (RFC 8308, the strict key exchange, Dropbear's guess), not algorithms.
bool AnnouncesExtension(std::string_view name) {
  return name.starts_with("ext-info-") || name.starts_with("kex-strict-") ||
         name == "kexguess2@matt.ucc.asn.au";
}

// libssh words it "kex error : no match for method <list>: server [<names>],
// client [<names>]".
std::optional<Unmatched> ParseUnmatched(std::string_view text) {
  constexpr std::string_view kLead = "kex error : no match for method ";
  constexpr std::string_view kServer = ": server [";
  if (!text.starts_with(kLead)) return std::nullopt;
  text.remove_prefix(kLead.size());
  const size_t server = text.find(kServer);
  if (server == std::string_view::npos) return std::nullopt;
  // The list's name has to be read before remove_prefix cuts it off. An unknown list leaves kind
  // empty, which is checked together with the closing bracket below.
  std::optional<AlgorithmKind> kind = KindOfList(text.substr(0, server));
  text.remove_prefix(server + kServer.size());
  const size_t end = text.find("], client [");
  if (!kind || end == std::string_view::npos) return std::nullopt;
  Unmatched unmatched{*kind, {}};
  for (std::string& name : SplitAlgorithmList(text.substr(0, end))) {
    if (!AnnouncesExtension(name)) unmatched.offered.push_back(std::move(name));
  }
  // A list that held only extension markers names no algorithm to advise on, so it counts as not
  // understood.
  if (unmatched.offered.empty()) return std::nullopt;
  return unmatched;
}

std::string Purpose(AlgorithmKind kind) {
  switch (kind) {
    case AlgorithmKind::kKeyExchange:
      return "key exchange";
    case AlgorithmKind::kHostKey:
      return "the host key";
    case AlgorithmKind::kCipher:
      return "the cipher";
    case AlgorithmKind::kMac:
      return "the MAC";
    // Neither ParseUnmatched nor UnmatchedOffer yields this kind. It is listed so that the switch
    // covers it without a default, and the return below serves it.
    case AlgorithmKind::kPublicKey:
      break;
  }
  return "the public key";
}

// The name the advice allows: the library's most preferred of those offered.
std::optional<std::string> Preferred(AlgorithmKind kind, const std::vector<std::string>& offered) {
  // The outer loop runs over the library's list, so its order decides and not the server's.
  for (const std::string& name : KnownAlgorithms(kind)) {
    if (Contains(offered, name)) return name;
  }
  return std::nullopt;
}

std::string Quoted(AlgorithmKind kind, const std::string& value) {
  return "\"" + std::string(AlgorithmKeyword(kind)) + " " + value + "\"";
}

// Why name is not offered, and the line that would offer it for host.
std::string WhatAllowsIt(AlgorithmKind kind, const std::string& name, const std::string& it,
                         const AlgorithmChoices& algorithms) {
  const AlgorithmChoice& choice = algorithms[kind];
  const std::string host = "\"Host " + algorithms.host + "\"";
  // Without a configured line the defaults apply, and a leading '+' in ssh_config adds to them
  // instead of replacing them.
  if (!choice.line) {
    return "lanscry leaves out by default; to allow " + it + " for this device, add " +
           Quoted(kind, "+" + name) + " under " + host + " in ~/.ssh/config";
  }
  const AlgorithmLine& line = *choice.line;
  const std::string allowing =
      Quoted(kind, AllowingAlgorithm(line.value, name, DefaultAlgorithms(kind), choice.names));
  // ssh_config keeps the first value it finds for a keyword. A line shared with other hosts is
  // therefore left alone, and the new one has to come ahead of it to take effect.
  const std::string change = line.hostOnly
                                 ? "change that line to " + allowing
                                 : "put " + allowing + " under " + host + " ahead of that line";
  return Quoted(kind, line.value) + " in " + line.file + " line " + std::to_string(line.line) +
         " leaves out; to allow " + it + " for this device, " + change;
}

// What the device offers of a kind this side shares none of, and what
// would allow it.
DialFailure Unnegotiated(const std::string& server, const Unmatched& unmatched,
                         std::string_view libsshText, const AlgorithmChoices& algorithms) {
  const AlgorithmKind kind = unmatched.kind;
  std::string text = "ssh: the device at " + server + " offers only " +
                     Joined(unmatched.offered, ", ") + " for " + Purpose(kind) + ", which ";
  if (std::optional<std::string> name = Preferred(kind, unmatched.offered)) {
    // "it" is clear only when a single algorithm was offered; with several, the advice names the
    // preferred one.
    const std::string it = unmatched.offered.size() == 1 ? "it" : *name;
    text += WhatAllowsIt(kind, *name, it, algorithms);
  } else {
    text += "lanscry does not support";
  }
  // Only the log text is taken from HandshakeFailure. Passing no time limit keeps it from choosing
  // the timeout wording, which would drop libssh's words.
  return DialFailure{HandshakeFailure(server, libsshText, std::nullopt).logText, text};
}

}  // namespace

std::optional<DialFailure> NegotiationFailure(const std::string& server,
                                              std::string_view libsshText,
                                              const AlgorithmChoices& algorithms) {
  std::optional<Unmatched> unmatched = ParseUnmatched(libsshText);
  if (!unmatched) return std::nullopt;
  return Unnegotiated(server, *unmatched, libsshText, algorithms);
}

std::optional<DialFailure> UnmatchedOffer(const std::string& server, std::string_view libsshText,
                                          const ServerOffer& offer,
                                          const AlgorithmChoices& algorithms) {
  // The first kind without a common name is the one reported, so a device that matches on neither
  // key exchange nor cipher is told about key exchange first.
  for (const AlgorithmKind kind : {AlgorithmKind::kKeyExchange, AlgorithmKind::kHostKey,
                                   AlgorithmKind::kCipher, AlgorithmKind::kMac}) {
    Unmatched unmatched{kind, {}};
    bool common = false;
    for (const std::string& name : offer[kind]) {
      // Markers are skipped before the comparison, so that one present on both sides cannot pass
      // for a common algorithm.
      if (AnnouncesExtension(name)) continue;
      unmatched.offered.push_back(name);
      common = common || Contains(algorithms[kind].names, name);
    }
    // A kind for which the server named no algorithm is passed over, as there would be nothing to
    // tell the user it offers.
    if (!common && !unmatched.offered.empty()) {
      return Unnegotiated(server, unmatched, libsshText, algorithms);
    }
  }
  return std::nullopt;
}

// For the methods none and publickey the list reads "[none publickey]".
std::string UnableToAuthenticate(const std::vector<std::string>& tried) {
  return "ssh: handshake failed: ssh: unable to authenticate, attempted methods " +
         MethodList(tried) + ", no supported methods remain";
}

DialFailure RefusedLogin(const std::string& login, const LoginAttempts& attempts) {
  return DialFailure{UnableToAuthenticate(attempts.tried),
                     "ssh: " + login + " refused the login (attempted methods " +
                         MethodList(attempts.tried) + "); " + NextStep(attempts)};
}

std::string ChannelOpenFailure(std::string_view libsshText) {
  std::optional<ChannelRefusal> refusal = ParseChannelRefusal(libsshText);
  // A text that does not parse as a refusal is passed on whole, and ForwardingFailure relies on
  // that to tell the two cases apart.
  if (!refusal) return std::string(libsshText);
  std::string text = "ssh: rejected: " + ReasonName(refusal->code);
  if (!refusal->description.empty()) text += " (" + refusal->description + ")";
  return text;
}

// The disconnect message is matched by its start because the server's reason follows it. The
// socket errors must match in full, so any other socket error does not count as closed by the
// server.
bool ServerClosed(std::string_view libsshText) {
  // libssh's words, as 0.10 writes them.
  return libsshText.starts_with("Received SSH_MSG_DISCONNECT: ") ||
         libsshText == "Socket error: disconnected" ||
         libsshText == "Socket error: Connection reset by peer";
}

DialFailure HandshakeFailure(const std::string& server, std::string_view libsshText,
                             std::optional<std::chrono::seconds> ranOut) {
  const std::string library(libsshText);
  // The time limit is tested before ServerClosed here, the reverse of InterruptedLogin, and this
  // text leaves out libssh's words.
  if (ranOut) {
    const std::string unfinished =
        " accepted the connection but did not complete the SSH handshake";
    return DialFailure::Plain("ssh: " + server + unfinished + " within " + Seconds(*ranOut));
  }
  if (ServerClosed(libsshText)) {
    const std::string closed = " closed the connection during the SSH handshake: ";
    return DialFailure::Plain("ssh: " + server + closed + library);
  }
  return DialFailure::Plain("ssh: handshake with " + server + " failed: " + library);
}

DialFailure InterruptedLogin(const std::string& login, const std::vector<std::string>& tried,
                             std::string_view libsshText,
                             std::optional<std::chrono::seconds> ranOut) {
  const std::string attempted = "(attempted methods " + MethodList(tried) + ")";
  const std::string library(libsshText);
  // Comes before the time limit, because both can hold at once and the closed connection is the
  // real cause.
  if (ServerClosed(libsshText)) {
    return DialFailure::Plain("ssh: " + login + " closed the connection during the login " +
                              attempted + ": " + library);
  }
  if (ranOut) {
    return DialFailure::Plain("ssh: " + login + " did not answer the login within " +
                              Seconds(*ranOut) + " " + attempted);
  }
  return DialFailure::Plain("ssh: the login to " + login + " failed " + attempted + ": " + library);
}

DialFailure ForwardingFailure(const std::string& remote, std::string_view libsshText) {
  const std::string logged = ChannelOpenFailure(libsshText);
  std::optional<ChannelRefusal> refusal = ParseChannelRefusal(libsshText);
  // Code 2 means the server was willing to forward but could not reach remote, so the advice is
  // about the application and not about the server's settings.
  if (refusal && refusal->code == kConnectFailed) {
    return DialFailure{logged, "ssh: nothing answers on the device's " + remote +
                                   ": is the Network application running?"};
  }
  // Has to match the start of the text ChannelOpenFailure builds. Code 1 with "open failed" is
  // logged as "ssh: rejected: administratively prohibited (open failed)", and the user's text
  // keeps the part after this prefix.
  const std::string rejected = "ssh: rejected: ";
  if (logged.starts_with(rejected)) {
    return DialFailure{logged, "ssh: the device refused to forward to " + remote + ": " +
                                   logged.substr(rejected.size())};
  }
  // Reached when libssh's text was no refusal, so logged still holds its words unchanged.
  return DialFailure{logged,
                     "ssh: cannot open a channel to " + remote + " on the device: " + logged};
}

// The limit is only printed here, not enforced: the caller does the waiting and passes the time it
// allowed.
DialFailure ForwardingUnanswered(const std::string& remote, std::chrono::seconds limit) {
  return DialFailure::Plain("ssh: the device did not answer the request to forward to " + remote +
                            " within " + Seconds(limit));
}

}  // namespace ssh
