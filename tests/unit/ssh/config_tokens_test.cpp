/*
 * Checks how "%" tokens, "${NAME}" variables and a leading "~" are expanded in IdentityFile and
 * HostName values, and how the connection hash and the canonical host are formed. The tests work
 * on a made-up user and a fixed connection, so they do not depend on the account or machine that
 * runs them. Tables pair each written value with the expected text, or with the expected message
 * where expansion must fail.
 */
#include "ssh/config_tokens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ssh {
namespace {

// Returns a new context on each call, so a test can change its copy without affecting another.
SshConfigContext Ann() {
  SshConfigContext local;
  local.home = "/home/ann";
  local.localUser = "ann";
  local.uid = "1000";
  local.localHost = "lab-pc.example.net";
  // EMPTY tells a variable that is set to nothing from one that is not set, which is an error. PCT
  // holds a token, to show that inserted text is not expanded again.
  local.environment = {{"KEYS", "/srv/keys"}, {"EMPTY", ""}, {"PCT", "%h"}};
  local.homeOf = [](const std::string& name) -> std::optional<std::string> {
    if (name == "bob") return std::string("/home/bob");
    return std::nullopt;
  };
  return local;
}

// root@udm-lab:2222, typed as "UDM-Lab", with HostKeyAlias "udm-key".
const ConnectionTokens kUdm{"udm-lab", "2222", "root", "UDM-Lab", "udm-key"};

// In the tables of failing values, want holds the error message instead of the expanded text.
struct ExpandCase {
  const char* written;
  const char* want;
};

TEST(ConfigTokens, IdentityFileTokens) {
  const SshConfigContext ann = Ann();
  // %h gives the resolved name and %n the name as typed. %L is the local host cut at its first
  // dot: "lab-pc.example.net" becomes "lab-pc". In "%%%h" the first two signs make one "%", and
  // the rest is read as %h.
  const ExpandCase cases[] = {
      {"/k_%d", "/k_/home/ann"},
      {"/k_%h", "/k_udm-lab"},
      {"/k_%i", "/k_1000"},
      {"/k_%k", "/k_udm-key"},
      {"/k_%L", "/k_lab-pc"},
      {"/k_%l", "/k_lab-pc.example.net"},
      {"/k_%n", "/k_UDM-Lab"},
      {"/k_%p", "/k_2222"},
      {"/k_%r", "/k_root"},
      {"/k_%u", "/k_ann"},
      // SHA-1 of "lab-pc.example.net" "udm-lab" "2222" "root".
      {"/k_%C", "/k_7abda723daf4905748c18b31d2f2afbad359a14a"},
      {"100%%", "100%"},
      {"%%h", "%h"},
      {"%%%h", "%udm-lab"},
      {"${KEYS}/%h", "/srv/keys/udm-lab"},
      {"x${EMPTY}y", "xy"},
      // What a variable puts in is not read again, and a lone '$' is text.
      {"${PCT}", "%h"},
      {"$KEYS/$${KEYS}", "$KEYS/$/srv/keys"},
      {"relative/%u", "relative/ann"},
      {"", ""},
  };
  for (const ExpandCase& c : cases) {
    Result<std::string> got = ExpandIdentityFile(c.written, ann, kUdm);
    ASSERT_TRUE(got.ok()) << c.written << ": " << got.status().message();
    EXPECT_EQ(got.value(), c.want) << c.written;
  }
}

TEST(ConfigTokens, IdentityFileTilde) {
  SshConfigContext ann = Ann();
  // A tilde counts only at the start of the written value: in "%d/~" it stays, even after the
  // token has become the home directory. Extra slashes after it are dropped, so "~//x" gives
  // "/home/ann/x".
  const ExpandCase cases[] = {
      {"~", "/home/ann/"},
      {"~/", "/home/ann/"},
      {"~/.ssh/id_%h", "/home/ann/.ssh/id_udm-lab"},
      {"~//x", "/home/ann/x"},
      {"~bob", "/home/bob/"},
      {"~bob/.ssh/k", "/home/bob/.ssh/k"},
      {"/a/~/b", "/a/~/b"},
      {"%d/~", "/home/ann/~"},
  };
  for (const ExpandCase& c : cases) {
    Result<std::string> got = ExpandIdentityFile(c.written, ann, kUdm);
    ASSERT_TRUE(got.ok()) << c.written << ": " << got.status().message();
    EXPECT_EQ(got.value(), c.want) << c.written;
  }
  // A home directory that ends in '/' gets no second one, and a '%' in it is
  // not a token.
  ann.home = "/home/100%u/";
  Result<std::string> got = ExpandIdentityFile("~/k_%u", ann, kUdm);
  ASSERT_TRUE(got.ok()) << got.status().message();
  EXPECT_EQ(got.value(), "/home/100%u/k_ann");
}

TEST(ConfigTokens, IdentityFileErrors) {
  // In "/k_%%%" the first two signs form a literal "%", which leaves the third with no token after
  // it.
  const ExpandCase cases[] = {
      {"/k_%z", "unknown token %z"},
      // Tokens of other keywords are not IdentityFile's.
      {"/k_%f", "unknown token %f"},
      {"/k_%T", "unknown token %T"},
      {"/k_%", "% at the end with no token"},
      {"/k_%%%", "% at the end with no token"},
      {"/k_${KEYS", "\"${KEYS\" has no closing }"},
      {"/k_${}", "${} names no variable"},
      {"/k_${NOPE}", "environment variable NOPE is not set"},
      {"~nobody/k", "no such user nobody"},
  };
  for (const ExpandCase& c : cases) {
    Result<std::string> got = ExpandIdentityFile(c.written, Ann(), kUdm);
    // The text after the check is evaluated only when the check fails, so value() is not called on
    // an error.
    ASSERT_FALSE(got.ok()) << c.written << " gave " << got.value();
    EXPECT_EQ(got.status().message(), c.want) << c.written;
  }
  // With no way to look accounts up, every "~name" is unknown.
  SshConfigContext ann = Ann();
  ann.homeOf = nullptr;
  Result<std::string> got = ExpandIdentityFile("~bob/k", ann, kUdm);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.status().message(), "no such user bob");
}

TEST(ConfigTokens, IdentityFilesLeaveOutNone) {
  // The word is left out in upper, lower or mixed case, but only when it is the whole entry:
  // "none.key" stays. The other entries keep their order.
  Result<std::vector<std::string>> got =
      ExpandIdentityFiles({"none", "~/a_%p", "NONE", "None", "/b", "none.key"}, Ann(), kUdm);
  ASSERT_TRUE(got.ok()) << got.status().message();
  EXPECT_EQ(got.value(), (std::vector<std::string>{"/home/ann/a_2222", "/b", "none.key"}));

  // One bad entry fails the whole list, even though "/a" before it is fine.
  got = ExpandIdentityFiles({"/a", "/b_%q"}, Ann(), kUdm);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.status().message(), "unknown token %q");
}

TEST(ConfigTokens, HostNameTakesOnlyPercentAndH) {
  // Here %h stands for the name passed as the second argument. Variables are not expanded, so
  // "${KEYS}" comes back unchanged.
  const ExpandCase cases[] = {
      {"%h.lan", "UDM-Lab.lan"},
      {"x%%h%%", "x%h%"},
      {"10.0.0.1", "10.0.0.1"},
      {"${KEYS}", "${KEYS}"},
  };
  for (const ExpandCase& c : cases) {
    Result<std::string> got = ExpandHostName(c.written, "UDM-Lab");
    ASSERT_TRUE(got.ok()) << c.written << ": " << got.status().message();
    EXPECT_EQ(got.value(), c.want) << c.written;
  }
  const ExpandCase errors[] = {
      {"%p.lan", "unknown token %p"},
      {"%d", "unknown token %d"},
      {"udm%", "% at the end with no token"},
  };
  for (const ExpandCase& c : errors) {
    Result<std::string> got = ExpandHostName(c.written, "UDM-Lab");
    ASSERT_FALSE(got.ok()) << c.written;
    EXPECT_EQ(got.status().message(), c.want) << c.written;
  }
}

// The expected values are fixed digests, so a change to the order of the four parts, or to the way
// they are joined, shows up here.
TEST(ConfigTokens, ConnectionHashIsSha1OfLocalHostHostPortUser) {
  // As OpenSSH 9.2 gave it for %C with gethostname "vm", 127.0.0.1, port
  // 2201 and user Bob.
  EXPECT_EQ(ConnectionHash("vm", "127.0.0.1", "2201", "Bob"),
            "890e8957bafee141d941035e4c13a43c567c669d");
  EXPECT_EQ(ConnectionHash("", "", "", ""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST(ConfigTokens, CanonicalHost) {
  const ExpandCase cases[] = {
      {"UDM.Lan", "udm.lan"},
      {"udm", "udm"},
      // Not an address, so a name.
      {"10.0.0.AB", "10.0.0.ab"},
      {"127.1", "127.0.0.1"},
      {"192.168.1.1", "192.168.1.1"},
      {"0:0::1", "::1"},
      // The same address but for case: kept as written.
      {"FE80::ABCD", "FE80::ABCD"},
      {"::FFFF:127.0.0.1", "::FFFF:127.0.0.1"},
  };
  for (const ExpandCase& c : cases) EXPECT_EQ(CanonicalHost(c.written), c.want) << c.written;
}

}  // namespace
}  // namespace ssh
