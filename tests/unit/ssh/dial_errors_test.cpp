/*
 * Checks the texts a user reads, and those that go to the log, when an SSH connection fails at any
 * of several stages: key negotiation, handshake, login, or opening a forwarded channel. The
 * functions under test take libssh's error text and what is known of the attempt, and most return
 * a DialFailure with a log text and an explanation. No connection is made; libssh's messages are
 * written out as strings, so the tests also fix which wordings are recognized. The expected texts
 * are compared whole, so a change of wording in the code needs the same change here.
 */
#include "ssh/dial_errors.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ssh {
namespace {

// The methods appear in the order given, separated by spaces inside the brackets, and "none" is
// listed like the others.
TEST(DialErrors, RefusedLogin) {
  EXPECT_EQ(UnableToAuthenticate({"none", "password"}),
            "ssh: handshake failed: ssh: unable to authenticate, attempted methods [none "
            "password], no supported methods remain");
  EXPECT_EQ(UnableToAuthenticate({"none"}),
            "ssh: handshake failed: ssh: unable to authenticate, attempted methods [none], no "
            "supported methods remain");
}

TEST(DialErrors, ChannelRefusalNamesTheReason) {
  struct Case {
    const char* libssh;
    const char* want;
  };
  // The number in parentheses selects the reason, and the server's own words follow in
  // parentheses: "error (4) busy" becomes "resource shortage (busy)". A number without a name is
  // shown as it is, as with 9. Without words the parentheses are left out, as in the row with
  // error (3). A text that does not report a refused channel passes through unchanged.
  const Case cases[] = {
      {"Channel opening failure: channel 43 error (2) open failed",
       "ssh: rejected: connect failed (open failed)"},
      {"Channel opening failure: channel 0 error (1) administratively prohibited: open failed",
       "ssh: rejected: administratively prohibited (administratively prohibited: open failed)"},
      {"Channel opening failure: channel 1 error (3) ", "ssh: rejected: unknown channel type"},
      {"Channel opening failure: channel 1 error (4) busy",
       "ssh: rejected: resource shortage (busy)"},
      {"Channel opening failure: channel 1 error (9) odd", "ssh: rejected: unknown reason 9 (odd)"},
      {"Socket error: disconnected", "Socket error: disconnected"},
  };
  for (const Case& c : cases) EXPECT_EQ(ChannelOpenFailure(c.libssh), c.want) << c.libssh;
}

// Writes the methods as the messages do, so {"none", "publickey"} gives "[none publickey]". Built
// here separately from the code under test, so that the two check each other.
std::string Bracketed(const std::vector<std::string>& methods) {
  std::string text;
  // The space goes in front of each method but the first, which leaves none at either end.
  for (const std::string& method : methods) text += (text.empty() ? "" : " ") + method;
  return "[" + text + "]";
}

// The rows of the tables below: a LoginAttempts, but for the source of the
// password, which is plain text here. GCC 12 at -O3 takes a std::string in a
// braced row for uninitialized on the path that would undo a half-built
// table, and warns (maybe-uninitialized, a false positive).
struct Origin {
  // The words the message uses for where the password came from; the flags below say whether it
  // was sent and whether the server took it.
  const char* source;
  bool tried;
  bool accepted;
};
struct Attempts {
  // The methods we tried, those the server took, and those it still asks for. The rows are filled
  // in by position, and two neighbours swapped would still compile, so the order matters.
  std::vector<std::string> tried, accepted, offered;
  Origin password;
  // Paths of encrypted keys whose passphrase could not be asked for.
  std::vector<std::string> lockedKeys;
};

// Each pair holds an attempt and the last part of the explanation, the step the user can take. The
// fixed beginning is put together below, so the tables show only what differs.
void ExpectSteps(const std::vector<std::pair<Attempts, const char*>>& cases) {
  for (const auto& [row, step] : cases) {
    // Turns the plain row into the real type, again by position: tried, accepted, offered,
    // password, locked keys.
    const LoginAttempts attempts{
        row.tried, row.accepted, row.offered,
        PasswordOrigin{row.password.source, row.password.tried, row.password.accepted},
        row.lockedKeys};
    DialFailure failure = RefusedLogin("root@10.0.0.1:22", attempts);
    // The log text depends only on the methods tried. The source of the password and the locked
    // keys show up in the explanation alone.
    EXPECT_EQ(failure.logText, UnableToAuthenticate(attempts.tried));
    EXPECT_EQ(failure.explanation, "ssh: root@10.0.0.1:22 refused the login (attempted methods " +
                                       Bracketed(attempts.tried) + "); " + step);
  }
}

TEST(DialErrors, RefusedLoginNamesTheNextStep) {
  // The advice follows from what the server offers and what was tried. A refused password is
  // blamed by its source, for keyboard-interactive as well as for password. With an empty source
  // the message says that none is set, even though an attempt was made. The last row has a
  // password from --password that was never sent, so the message speaks of keys only.
  ExpectSteps({
      {{{"none", "password"}, {}, {"password"}, {"UDM_SSH_PASSWORD", true, false}, {}},
       "the password from UDM_SSH_PASSWORD was not accepted"},
      {{{"none", "keyboard-interactive"},
        {},
        {"publickey", "keyboard-interactive"},
        {".env", true, false},
        {}},
       "the password from .env was not accepted"},
      {{{"none", "password"}, {}, {"password"}, {"", true, false}, {}},
       "no password is set: give it with --password, UDM_SSH_PASSWORD or .env"},
      {{{"none", "password"}, {}, {"password"}, {"the prompt", true, false}, {}},
       "the password typed at the prompt was not accepted"},
      // Never tried, so where it came from does not matter.
      {{{"none", "publickey"}, {}, {"publickey"}, {"--password", false, false}, {}},
       "the server accepts only [publickey], and no key offered was accepted"},
  });
}

// A step the server took is named as taken, never as refused.
TEST(DialErrors, RefusedLoginAfterPartialSuccess) {
  // The accepted list supplies the first half of the message and the offered list the second. In
  // the first row the password was taken and [publickey] remains, so the keys are what failed. For
  // "hostbased" there is nothing to advise, and the text ends after naming it. When a key and a
  // password were both taken, they are joined and the verb becomes "were".
  ExpectSteps({
      {{{"none", "password"}, {"password"}, {"publickey"}, {"UDM_SSH_PASSWORD", true, true}, {}},
       "the password from UDM_SSH_PASSWORD was accepted, but the server also requires "
       "[publickey], and no key offered was accepted"},
      {{{"none", "publickey", "keyboard-interactive"},
        {"publickey"},
        {"keyboard-interactive"},
        {".env", true, false},
        {}},
       "a key was accepted, but the server also requires [keyboard-interactive], and the "
       "password from .env was not accepted"},
      {{{"none", "publickey", "password"}, {"publickey"}, {"password"}, {"", true, false}, {}},
       "a key was accepted, but the server also requires [password], and no password is set: "
       "give it with --password, UDM_SSH_PASSWORD or .env"},
      // Nothing we hold fits what remains.
      {{{"none", "publickey"}, {"publickey"}, {"hostbased"}, {"--password", false, false}, {}},
       "a key was accepted, but the server also requires [hostbased]"},
      {{{"none", "publickey", "password", "publickey"},
        {"publickey", "password"},
        {"publickey"},
        {"UDM_SSH_PASSWORD", true, true},
        {}},
       "a key and the password from UDM_SSH_PASSWORD were accepted, but the server also requires "
       "[publickey], and no key offered was accepted"},
      {{{"none", "keyboard-interactive", "publickey"},
        {"keyboard-interactive"},
        {"publickey"},
        {"the prompt", true, true},
        {"/home/ann/.ssh/id_ed25519"}},
       "the password typed at the prompt was accepted, but the server also requires [publickey], "
       "and the key /home/ann/.ssh/id_ed25519 is encrypted and its passphrase could not be asked "
       "without a terminal; put the key in the agent with: ssh-add /home/ann/.ssh/id_ed25519"},
  });
}

TEST(DialErrors, RefusedLoginNamesKeysWhosePassphraseNobodyGave) {
  // Locked keys take the place of "no key offered was accepted", because these keys were not
  // usable at all. The sentence changes with their number: "the key /k is", "the keys /a and /b
  // are", "the keys /a, /b and /c are", while the ssh-add command lists the paths with plain
  // spaces. A refused password is reported first, joined to the keys by ", and".
  ExpectSteps({
      {{{"none", "publickey"}, {}, {"publickey"}, {"", false, false}, {"/k"}},
       "the key /k is encrypted and its passphrase could not be asked without a terminal; put "
       "the key in the agent with: ssh-add /k"},
      {{{"none", "publickey", "password"},
        {},
        {"publickey", "password"},
        {"--password", true, false},
        {"/a", "/b"}},
       "the password from --password was not accepted, and the keys /a and /b are encrypted and "
       "their passphrases could not be asked without a terminal; put the keys in the agent with: "
       "ssh-add /a /b"},
      {{{"none", "publickey"}, {}, {"publickey"}, {"", false, false}, {"/a", "/b", "/c"}},
       "the keys /a, /b and /c are encrypted and their passphrases could not be asked without a "
       "terminal; put the keys in the agent with: ssh-add /a /b /c"},
  });
}

// libssh's words for a connection that ended, as 0.10 writes them.
const char* const kDisconnected = "Socket error: disconnected";
// A reset by the peer counts as the server ending the connection, unlike other socket errors such
// as a missing route.
const char* const kReset = "Socket error: Connection reset by peer";
// The 2 is the reason code the server sent, followed by its description. The code and the words
// are passed on to the user unchanged.
const char* const kTooManyFailures =
    "Received SSH_MSG_DISCONNECT: 2:Too many authentication failures";

TEST(DialErrors, ServerClosedOnlyWhereLibsshSaysTheServerEndedTheConnection) {
  struct Case {
    const char* libssh;
    bool closed;
  };
  // A received SSH_MSG_DISCONNECT is enough whatever follows it, as the row with only "11:" shows.
  // The "disconnected" text must match to its end, so "disconnected later" does not count, and
  // neither does an empty text.
  const Case cases[] = {
      {kDisconnected, true},
      {kReset, true},
      {kTooManyFailures, true},
      {"Received SSH_MSG_DISCONNECT: 11:", true},
      {"Socket error: No route to host", false},
      {"Socket error: disconnected later", false},
      {"kex error : no match for method kex algos: server [a], client [b]", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ServerClosed(c.libssh), c.closed) << c.libssh;
}

TEST(DialErrors, HandshakeFailureSaysWhatEndedIt) {
  struct Case {
    const char* libssh;
    // Holds the time limit if it had run out, and is unset if the handshake failed before that.
    // The number in the message comes from here.
    std::optional<std::chrono::seconds> ranOut;
    std::string want;
  };
  // The table keeps a bare pointer to this text, so the string has to outlive the table and must
  // not be changed after it.
  const std::string kex = "kex error : no match for method kex algos: server [a], client [b]";
  // Three outcomes are told apart: the server closed the connection, something else failed, or the
  // limit ran out. The last row sets the limit together with a "disconnected" text, and the limit
  // wins: the message speaks of 10 s and leaves out libssh's words.
  const Case cases[] = {
      {kDisconnected, std::nullopt,
       "ssh: 10.0.0.1:22 closed the connection during the SSH handshake: Socket error: "
       "disconnected"},
      {kReset, std::nullopt,
       "ssh: 10.0.0.1:22 closed the connection during the SSH handshake: Socket error: "
       "Connection reset by peer"},
      {"Received SSH_MSG_DISCONNECT: 12:Too many connections", std::nullopt,
       "ssh: 10.0.0.1:22 closed the connection during the SSH handshake: Received "
       "SSH_MSG_DISCONNECT: 12:Too many connections"},
      // libssh's own words already say what failed.
      {kex.c_str(), std::nullopt, "ssh: handshake with 10.0.0.1:22 failed: " + kex},
      {"Socket error: No route to host", std::nullopt,
       "ssh: handshake with 10.0.0.1:22 failed: Socket error: No route to host"},
      // Whatever libssh said once the limit had passed.
      {kDisconnected, std::chrono::seconds(10),
       "ssh: 10.0.0.1:22 accepted the connection but did not complete the SSH handshake within "
       "10 s"},
  };
  for (const Case& c : cases) {
    DialFailure failure = HandshakeFailure("10.0.0.1:22", c.libssh, c.ranOut);
    EXPECT_EQ(failure.explanation, c.want) << c.libssh;
    // A failed handshake has one text for both uses, so the log says what the user is told.
    EXPECT_EQ(failure.logText, c.want) << c.libssh;
  }
}

TEST(DialErrors, InterruptedLoginSaysWhatEndedIt) {
  struct Case {
    std::vector<std::string> tried;
    const char* libssh;
    std::optional<std::chrono::seconds> ranOut;
    std::string want;
  };
  const std::optional<std::chrono::seconds> tenSeconds = std::chrono::seconds(10);
  // A received SSH_MSG_DISCONNECT is reported even when the limit has run out, unlike in the
  // handshake table, where the limit wins over "disconnected". With the limit passed and no such
  // message, the text says that no answer came and leaves out what libssh last said, such as the
  // agent error. Without a limit, an error that does not come from the server closing, such as a
  // missing route, is quoted as a plain failure.
  const Case cases[] = {
      {{"password"},
       kTooManyFailures,
       std::nullopt,
       "ssh: root@10.0.0.1:22 closed the connection during the login (attempted methods "
       "[password]): Received SSH_MSG_DISCONNECT: 2:Too many authentication failures"},
      // The server's SSH_MSG_DISCONNECT leaves libssh waiting for the limit:
      // its reason still says what happened.
      {{"none", "publickey"},
       kTooManyFailures,
       tenSeconds,
       "ssh: root@10.0.0.1:22 closed the connection during the login (attempted methods [none "
       "publickey]): Received SSH_MSG_DISCONNECT: 2:Too many authentication failures"},
      {{"none", "password"},
       kDisconnected,
       std::nullopt,
       "ssh: root@10.0.0.1:22 closed the connection during the login (attempted methods [none "
       "password]): Socket error: disconnected"},
      // No answer at all: libssh's error, if any, is from before.
      {{"none", "keyboard-interactive"},
       "",
       tenSeconds,
       "ssh: root@10.0.0.1:22 did not answer the login within 10 s (attempted methods [none "
       "keyboard-interactive])"},
      {{"none", "publickey"},
       "Failed to connect to the agent",
       tenSeconds,
       "ssh: root@10.0.0.1:22 did not answer the login within 10 s (attempted methods [none "
       "publickey])"},
      {{"none", "keyboard-interactive"},
       "Socket error: No route to host",
       std::nullopt,
       "ssh: the login to root@10.0.0.1:22 failed (attempted methods [none "
       "keyboard-interactive]): Socket error: No route to host"},
  };
  for (const Case& c : cases) {
    // The methods tried are part of each of these messages, so the user can see how far the login
    // got.
    DialFailure failure = InterruptedLogin("root@10.0.0.1:22", c.tried, c.libssh, c.ranOut);
    EXPECT_EQ(failure.explanation, c.want) << c.libssh;
    EXPECT_EQ(failure.logText, c.want) << c.libssh;
  }
}

TEST(DialErrors, ForwardingFailureLogsLibsshsWordsAndTellsTheStep) {
  // The two texts differ here: logged keeps the reason and the server's words, while told may
  // replace them with advice.
  struct Case {
    const char* libssh;
    std::string logged;
    std::string told;
  };
  // Reason 2 means that the device tried to connect and could not, so the user is asked whether
  // the application runs, and the server's words stay in the log. Reason 1 is a refusal by the
  // device itself and is told as such, with the server's words if it gave some. A text that is not
  // a refused channel goes to the log as it is and is told after a general beginning.
  const Case cases[] = {
      {"Channel opening failure: channel 0 error (1) open failed",
       "ssh: rejected: administratively prohibited (open failed)",
       "ssh: the device refused to forward to 127.0.0.1:27117: administratively prohibited (open "
       "failed)"},
      // Nothing listens where the device was asked to connect.
      {"Channel opening failure: channel 3 error (2) Connection refused",
       "ssh: rejected: connect failed (Connection refused)",
       "ssh: nothing answers on the device's 127.0.0.1:27117: is the Network application "
       "running?"},
      {"Channel opening failure: channel 3 error (2) ", "ssh: rejected: connect failed",
       "ssh: nothing answers on the device's 127.0.0.1:27117: is the Network application "
       "running?"},
      // A server that gives no words of its own gets no empty parentheses.
      {"Channel opening failure: channel 0 error (1) ",
       "ssh: rejected: administratively prohibited",
       "ssh: the device refused to forward to 127.0.0.1:27117: administratively prohibited"},
      {kDisconnected, kDisconnected,
       "ssh: cannot open a channel to 127.0.0.1:27117 on the device: Socket error: "
       "disconnected"},
  };
  for (const Case& c : cases) {
    DialFailure failure = ForwardingFailure("127.0.0.1:27117", c.libssh);
    EXPECT_EQ(failure.logText, c.logged) << c.libssh;
    EXPECT_EQ(failure.explanation, c.told) << c.libssh;
  }
}

// libssh's words when a list of the key exchange has no name in common, as
// 0.10 writes them; the client's side is left out of every text.
std::string Unmatched(const std::string& list, const std::string& server) {
  // For list "server host key algo" and server "ssh-rsa" this gives "kex error : no match for
  // method server host key algo: server [ssh-rsa], client [...]". The client's part is the same
  // for all lists, even where it does not fit, since the explanations do not use it.
  return "kex error : no match for method " + list + ": server [" + server +
         "], client [curve25519-sha256,ecdh-sha2-nistp256]";
}

AlgorithmChoices Chosen(const std::string& host,
                        const std::map<AlgorithmKind, AlgorithmLine>& lines) {
  Result<AlgorithmChoices> chosen = ChooseAlgorithms(host, lines);
  // Not a fatal check: those return without a value, which Google Test allows only in functions
  // that return void. The test is still marked as failed.
  EXPECT_TRUE(chosen.ok()) << chosen.status().message();
  // The defaults stand in after a failure, so value() is not called on an error and the caller
  // still gets something it can use.
  return chosen.ok() ? chosen.value() : DefaultAlgorithmChoices(host);
}

struct NegotiationCase {
  std::string libssh;
  std::string want;
};

// Runs each text against the same choices, so a table shows how one configuration answers
// different offers.
void ExpectNegotiation(const std::string& server, const AlgorithmChoices& algorithms,
                       const std::vector<NegotiationCase>& cases) {
  for (const NegotiationCase& c : cases) {
    std::optional<DialFailure> failure = NegotiationFailure(server, c.libssh, algorithms);
    // The result is dereferenced in the next lines, so an empty one has to stop here. The check
    // returns from this helper only; the calling test goes on.
    ASSERT_TRUE(failure.has_value()) << c.libssh;
    EXPECT_EQ(failure->explanation, c.want);
    // The log keeps libssh's whole text, with the client's list and the markers that the
    // explanation leaves out.
    EXPECT_EQ(failure->logText, "ssh: handshake with " + server + " failed: " + c.libssh);
  }
}

TEST(DialErrors, NegotiationFailureNamesTheLineThatAllowsTheOffer) {
  const std::string at = "ssh: the device at 192.168.1.1:22 offers only ";
  // With no line in the configuration, the advice is a new line that adds to the defaults with
  // "+". The name of the list picks the keyword, and both cipher directions lead to "Ciphers". A
  // single name is called "it"; with several, the one to allow is named: of aes128-cbc, 3des-cbc
  // and aes256-cbc the advice adds only aes256-cbc. The MAC rows offer only names the program does
  // not support, so the text ends without advice.
  ExpectNegotiation(
      "192.168.1.1:22", DefaultAlgorithmChoices("192.168.1.1"),
      {
          // The markers of the strict key exchange and of Dropbear's guess
          // are not algorithms.
          {Unmatched("kex algos", "diffie-hellman-group14-sha1,kex-strict-s-v00@openssh.com"),
           at + "diffie-hellman-group14-sha1 for key exchange, which lanscry leaves out by "
                "default; to allow it for this device, add \"KexAlgorithms "
                "+diffie-hellman-group14-sha1\" under \"Host 192.168.1.1\" in ~/.ssh/config"},
          {Unmatched("server host key algo", "ssh-rsa"),
           at + "ssh-rsa for the host key, which lanscry leaves out by default; to allow it for "
                "this device, add \"HostKeyAlgorithms +ssh-rsa\" under \"Host 192.168.1.1\" in "
                "~/.ssh/config"},
          // Of several, the strongest is allowed.
          {Unmatched("encryption client->server", "aes128-cbc,3des-cbc,aes256-cbc"),
           at + "aes128-cbc, 3des-cbc, aes256-cbc for the cipher, which lanscry leaves out by "
                "default; to allow aes256-cbc for this device, add \"Ciphers +aes256-cbc\" under "
                "\"Host 192.168.1.1\" in ~/.ssh/config"},
          {Unmatched("encryption server->client", "3des-cbc"),
           at + "3des-cbc for the cipher, which lanscry leaves out by default; to allow it for "
                "this device, add \"Ciphers +3des-cbc\" under \"Host 192.168.1.1\" in "
                "~/.ssh/config"},
          {Unmatched("kex algos",
                     "diffie-hellman-group1-sha1,diffie-hellman-group-exchange-sha1,"
                     "kexguess2@matt.ucc.asn.au"),
           at + "diffie-hellman-group1-sha1, diffie-hellman-group-exchange-sha1 for key "
                "exchange, which lanscry leaves out by default; to allow "
                "diffie-hellman-group-exchange-sha1 for this device, add \"KexAlgorithms "
                "+diffie-hellman-group-exchange-sha1\" under \"Host 192.168.1.1\" in "
                "~/.ssh/config"},
          // Nothing the library implements: no line would help.
          {Unmatched("mac algo server->client", "hmac-md5,umac-64@openssh.com"),
           at + "hmac-md5, umac-64@openssh.com for the MAC, which lanscry does not support"},
          {Unmatched("mac algo client->server", "hmac-md5"),
           at + "hmac-md5 for the MAC, which lanscry does not support"},
      });
}

// The last argument says whether the line serves this host alone. It has no default, because it
// decides between changing the line and putting another one ahead of it.
AlgorithmLine LineAt(std::string value, int line, bool hostOnly) {
  return AlgorithmLine{std::move(value), "/home/ann/.ssh/config", line, hostOnly};
}

// Another line of the same keyword would come too late: the first one met
// wins. The advice changes the line that decided, or goes ahead of it.
TEST(DialErrors, NegotiationFailureAfterTheUsersOwnLine) {
  const std::string at = "ssh: the device at 10.0.0.1:2222 offers only ";
  // The lines for key exchange and host keys belong to this host alone; those for ciphers and MACs
  // also serve others. The host name "udm" differs from the address on purpose: the message begins
  // with the address, but the "Host" in the advice is the name.
  const AlgorithmChoices algorithms = Chosen(
      "udm", {
                 {AlgorithmKind::kKeyExchange, LineAt("-diffie-hellman-group14-sha256", 3, true)},
                 {AlgorithmKind::kHostKey, LineAt("+ssh-ed25519", 4, true)},
                 {AlgorithmKind::kCipher, LineAt("aes256-gcm@openssh.com", 9, false)},
                 {AlgorithmKind::kMac, LineAt("-*-sha1,hmac-sha2-256*", 12, false)},
             });
  // The removal of group14-sha256 held nothing else, so the new line turns into
  // "+diffie-hellman-group14-sha256". For MACs, "*-sha1" removes hmac-sha1 and "hmac-sha2-256*"
  // removes hmac-sha2-256; adding "!hmac-sha2-256" exempts that one name and leaves the rest of
  // the removal in force. The name to allow does not depend on its place in the offer:
  // chacha20-poly1305 stands first in its list, hmac-sha2-256 last.
  ExpectNegotiation(
      "10.0.0.1:2222", algorithms,
      {
          // Removed by the user's own line.
          {Unmatched("kex algos", "diffie-hellman-group14-sha256"),
           at + "diffie-hellman-group14-sha256 for key exchange, which \"KexAlgorithms "
                "-diffie-hellman-group14-sha256\" in /home/ann/.ssh/config line 3 leaves out; to "
                "allow it for this device, change that line to \"KexAlgorithms "
                "+diffie-hellman-group14-sha256\""},
          {Unmatched("server host key algo", "ssh-rsa"),
           at + "ssh-rsa for the host key, which \"HostKeyAlgorithms +ssh-ed25519\" in "
                "/home/ann/.ssh/config line 4 leaves out; to allow it for this device, change "
                "that line to \"HostKeyAlgorithms +ssh-ed25519,ssh-rsa\""},
          // A line that also serves other hosts stays as it is.
          {Unmatched("encryption client->server",
                     "chacha20-poly1305@openssh.com,aes128-ctr,aes256-ctr"),
           at + "chacha20-poly1305@openssh.com, aes128-ctr, aes256-ctr for the cipher, which "
                "\"Ciphers aes256-gcm@openssh.com\" in /home/ann/.ssh/config line 9 leaves out; "
                "to allow chacha20-poly1305@openssh.com for this device, put \"Ciphers "
                "aes256-gcm@openssh.com,chacha20-poly1305@openssh.com\" under \"Host udm\" ahead "
                "of that line"},
          {Unmatched("mac algo client->server", "hmac-sha1,hmac-sha2-256"),
           at + "hmac-sha1, hmac-sha2-256 for the MAC, which \"MACs -*-sha1,hmac-sha2-256*\" in "
                "/home/ann/.ssh/config line 12 leaves out; to allow hmac-sha2-256 for this "
                "device, put \"MACs -*-sha1,hmac-sha2-256*,!hmac-sha2-256\" under \"Host udm\" "
                "ahead of that line"},
      });
}

TEST(DialErrors, NegotiationFailureOnlyForAListWithoutAMatch) {
  const AlgorithmChoices algorithms = DefaultAlgorithmChoices("udm");
  // Each text lacks something the advice needs. Compression is not one of the kinds that can be
  // chosen, a marker alone or an empty list names no algorithm, "disconnected" is not about
  // negotiation, and the last text stops before the server's list. The empty result tells the
  // caller that this function has no explanation to give.
  for (const std::string& text :
       {Unmatched("compression algo client->server", "zlib"),
        Unmatched("kex algos", "kex-strict-s-v00@openssh.com"), Unmatched("kex algos", ""),
        std::string(kDisconnected), std::string("kex error : no match for method kex algos")}) {
    EXPECT_FALSE(NegotiationFailure("10.0.0.1:22", text, algorithms).has_value()) << text;
  }
}

TEST(DialErrors, ForwardingUnansweredNamesTheLimit) {
  // There is no libssh text to pass here, since the device gave no answer; the target and the
  // limit make up the whole message, in the log as well.
  DialFailure failure = ForwardingUnanswered("127.0.0.1:27117", std::chrono::seconds(10));
  const std::string want =
      "ssh: the device did not answer the request to forward to 127.0.0.1:27117 within 10 s";
  EXPECT_EQ(failure.explanation, want);
  EXPECT_EQ(failure.logText, want);
}

}  // namespace
}  // namespace ssh
