// The texts of a failed SSH login or channel: what the debug log carries
// (the SSH client's own words) and what the user is told, which names the
// cause and the next step.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ssh/algorithms.h"
#include "ssh/server_offer.h"

namespace ssh {

// Why reaching the server failed.
struct DialFailure {
  std::string logText;      // for the "server dial"/"remote dial" log line
  std::string explanation;  // for the user's error line

  // Most failures read the same in both places.
  static DialFailure Plain(const std::string& text) { return DialFailure{text, text}; }
};

// No configured method was accepted; tried lists the methods in the order
// they were tried (starting with "none").
std::string UnableToAuthenticate(const std::vector<std::string>& tried);

// The server refused a channel. libsshText is libssh's description of the
// failure; when it carries the RFC 4254 reason code and the server's own
// description, the code is named: "ssh: rejected: <reason> (<description>)",
// without the parentheses when the server gave no description. Other texts
// are returned unchanged.
std::string ChannelOpenFailure(std::string_view libsshText);

// Whether libssh's description of a failure says that the server ended the
// connection: its SSH_MSG_DISCONNECT (with the server's reason), the end of
// the stream, or a reset.
bool ServerClosed(std::string_view libsshText);

// The SSH handshake with server ("host:port") failed; libsshText says how.
// ranOut is the time limit when the handshake took all of it. Told as:
//   "ssh: <server> accepted the connection but did not complete the SSH handshake within 10 s"
//   "ssh: <server> closed the connection during the SSH handshake: <libsshText>"
//   "ssh: handshake with <server> failed: <libsshText>"
// the first that applies.
DialFailure HandshakeFailure(const std::string& server, std::string_view libsshText,
                             std::optional<std::chrono::seconds> ranOut);

// The SSH handshake with server ("host:port") failed because no algorithm of
// some kind is on both sides' lists; libsshText says which kind and what the
// server offered, and algorithms what this side offered and why. The log
// carries HandshakeFailure's text; the user is told what the device offers
// (without the markers of key exchange extensions), then either
//   ", which lanscry does not support"
// when the SSH library knows none of it, or what leaves the most preferred
// of it out and the ssh_config line that allows it for this host:
//   ", which lanscry leaves out by default; to allow <it|name> for this device, add
//    \"<Keyword> +<name>\" under \"Host <host>\" in ~/.ssh/config"
//   ", which \"<Keyword> <value>\" in <file> line <n> leaves out; to allow <it|name> for this
//    device, change that line to \"<Keyword> <value'>\""
// (or, where that line's block is not for this host alone, put the new line
// "under \"Host <host>\" ahead of that line"; value' is AllowingAlgorithm's).
// No value when libsshText says something else.
std::optional<DialFailure> NegotiationFailure(const std::string& server,
                                              std::string_view libsshText,
                                              const AlgorithmChoices& algorithms);

// The same, for a handshake the server broke off (libsshText) before the
// SSH library could read its offer: offer, as asked for again
// (ProbeServerOffer), decides. No value when every kind has a name in
// common.
std::optional<DialFailure> UnmatchedOffer(const std::string& server, std::string_view libsshText,
                                          const ServerOffer& offer,
                                          const AlgorithmChoices& algorithms);

// A login ("user@host:port") that ended neither accepted nor refused, after
// the methods tried (starting with "none", or with the password sent first);
// libsshText says how. ranOut is the time limit when the server's answer did
// not come within it. Told as:
//   "ssh: <login> closed the connection during the login (attempted methods [...]): <libsshText>"
//   "ssh: <login> did not answer the login within 10 s (attempted methods [...])"
//   "ssh: the login to <login> failed (attempted methods [...]): <libsshText>"
// the first that applies: a server that ends the connection leaves libssh
// waiting for the limit, too.
DialFailure InterruptedLogin(const std::string& login, const std::vector<std::string>& tried,
                             std::string_view libsshText,
                             std::optional<std::chrono::seconds> ranOut);

// The server did not open the channel to remote ("host:port" as the server
// sees it). The log carries ChannelOpenFailure(libsshText); the user is told
// that nothing answers there when the server could not connect to it
// ("connect failed"), else the server's refusal and its reason, or else
// libssh's words after the step that failed.
DialFailure ForwardingFailure(const std::string& remote, std::string_view libsshText);

// The server did not answer the request for the channel to remote within
// limit: it is still waiting for remote itself to answer. libssh has no
// words for it.
DialFailure ForwardingUnanswered(const std::string& remote, std::chrono::seconds limit);

// Where the password of a login came from, for the refused-login text.
struct PasswordOrigin {
  std::string source;  // "--password", "UDM_SSH_PASSWORD", ".env", "the prompt"; empty: none given
  bool tried = false;  // whether the server was asked to take it
  bool accepted = false;  // whether it took it as one step of several (partial success)
};

// What a refused login went through.
struct LoginAttempts {
  std::vector<std::string> tried;     // methods in the order tried, starting with "none"
  std::vector<std::string> accepted;  // methods the server took as one step of several, in order
  std::vector<std::string> offered;   // the methods the server still accepts at the end
  PasswordOrigin password;
  // Encrypted identity files that could not be used because nobody could be
  // asked for their passphrase.
  std::vector<std::string> lockedKeys;
};

// login is "user@host:port". The explanation names the methods tried, then
// the steps the server accepted (never blamed) with what it still requires,
// then why the rest failed: the password it refused (or that none is set),
// the keys whose passphrase nobody could give, or else that no key offered
// was accepted.
DialFailure RefusedLogin(const std::string& login, const LoginAttempts& attempts);

}  // namespace ssh
