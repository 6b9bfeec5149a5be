#include "ssh/algorithm_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ssh {
namespace {

using Names = std::vector<std::string>;

const std::string kCurve = "curve25519-sha256";
const std::string kNist = "ecdh-sha2-nistp256";
const std::string kGroup14 = "diffie-hellman-group14-sha256";
const std::string kGroup14Sha1 = "diffie-hellman-group14-sha1";
const std::string kGroup1 = "diffie-hellman-group1-sha1";

// A default of three and two more that only a configuration asks for.
const Names kBase = {kCurve, kNist, kGroup14};
const Names kKnown = {kCurve, kNist, kGroup14, kGroup14Sha1, kGroup1};

struct ResolveCase {
  const char* value;
  Names want;
};

void ExpectResolved(const std::vector<ResolveCase>& cases) {
  for (const ResolveCase& c : cases) {
    EXPECT_EQ(ResolveAlgorithmList(c.value, kBase, kKnown), c.want) << c.value;
  }
}

TEST(AlgorithmList, PlainListReplacesTheBase) {
  ExpectResolved({
      {"diffie-hellman-group14-sha1,curve25519-sha256", {kGroup14Sha1, kCurve}},
      {"curve25519-sha256,ecdh-sha2-nistp256,curve25519-sha256", {kCurve, kNist}},
      {"curve25519-sha256,,ecdh-sha2-nistp256,", {kCurve, kNist}},
      // Names the library does not know stand for nothing.
      {"sntrup761x25519-sha512@openssh.com,ecdh-sha2-nistp256", {kNist}},
      {"no-such-kex", {}},
      // A pattern stands for the known names it matches, in their order.
      {"*-sha1,curve25519-*", {kGroup14Sha1, kGroup1, kCurve}},
      {"diffie-hellman-group1?-sha*", {kGroup14, kGroup14Sha1}},
      // ssh refuses a negation here; it adds nothing.
      {"!curve25519-sha256,ecdh-sha2-nistp256", {kNist}},
  });
}

TEST(AlgorithmList, PlusAppendsWhatTheBaseLacks) {
  ExpectResolved({
      {"+diffie-hellman-group14-sha1", {kCurve, kNist, kGroup14, kGroup14Sha1}},
      {"+diffie-hellman-group1-sha1,diffie-hellman-group14-sha1",
       {kCurve, kNist, kGroup14, kGroup1, kGroup14Sha1}},
      // Already offered: it keeps its place.
      {"+curve25519-sha256", kBase},
      {"+*-sha1", {kCurve, kNist, kGroup14, kGroup14Sha1, kGroup1}},
      {"+no-such-kex", kBase},
  });
}

TEST(AlgorithmList, MinusRemovesWhatThePatternListMatches) {
  ExpectResolved({
      {"-ecdh-sha2-nistp256", {kCurve, kGroup14}},
      {"-ecdh-sha2-nistp256,diffie-hellman-group14-sha256", {kCurve}},
      // "ecdh-sha2-nistp256" does not end in "sha256".
      {"-*sha256", {kNist}},
      {"-*sha256,!curve25519-sha256", {kCurve, kNist}},
      {"-!curve25519-sha256,*sha256", {kCurve, kNist}},
      // Nothing to remove.
      {"-diffie-hellman-group14-sha1", kBase},
      {"-no-such-kex", kBase},
      {"-*", {}},
  });
}

TEST(AlgorithmList, CaretPutsTheNamesFirst) {
  ExpectResolved({
      {"^diffie-hellman-group14-sha1", {kGroup14Sha1, kCurve, kNist, kGroup14}},
      {"^diffie-hellman-group14-sha256,ecdh-sha2-nistp256", {kGroup14, kNist, kCurve}},
      {"^*-sha1", {kGroup14Sha1, kGroup1, kCurve, kNist, kGroup14}},
      {"^no-such-kex", kBase},
  });
}

TEST(AlgorithmList, PatternListMatchesAsOpenSSHMatches) {
  struct Case {
    const char* name;
    Names patterns;
    bool matches;
  };
  const Case cases[] = {
      {"ssh-rsa", {"ssh-rsa"}, true},
      {"ssh-rsa", {"ssh-dss", "ssh-*"}, true},
      {"ssh-rsa", {"ssh-?sa"}, true},
      {"ssh-rsa", {"ssh-r"}, false},
      {"ssh-rsa", {"SSH-RSA"}, false},
      // A matching negation vetoes, wherever it stands.
      {"ssh-rsa", {"ssh-*", "!ssh-rsa"}, false},
      {"ssh-rsa", {"!ssh-rsa", "ssh-*"}, false},
      // A negation alone matches nothing.
      {"ssh-rsa", {"!ssh-dss"}, false},
      {"ssh-rsa", {}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesPatternList(c.name, c.patterns), c.matches) << c.name;
  }
}

TEST(AlgorithmList, SplitAndJoin) {
  EXPECT_EQ(SplitAlgorithmList("a,,b,"), (Names{"a", "b"}));
  EXPECT_EQ(SplitAlgorithmList(""), Names{});
  EXPECT_EQ(JoinAlgorithmList({"a", "b"}), "a,b");
  EXPECT_EQ(JoinAlgorithmList({}), "");
}

bool HoldsAll(const Names& list, const Names& names) {
  return std::all_of(names.begin(), names.end(), [&](const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
  });
}

TEST(AlgorithmList, AllowingAnAlgorithmKeepsTheLinesForm) {
  struct Case {
    const char* value;
    std::string name;
    const char* want;
  };
  const Case cases[] = {
      {"diffie-hellman-group14-sha256", kGroup14Sha1,
       "diffie-hellman-group14-sha256,diffie-hellman-group14-sha1"},
      {"curve25519-sha256,", kGroup14Sha1, "curve25519-sha256,diffie-hellman-group14-sha1"},
      {"+diffie-hellman-group1-sha1", kGroup14Sha1,
       "+diffie-hellman-group1-sha1,diffie-hellman-group14-sha1"},
      {"^diffie-hellman-group1-sha1", kGroup14Sha1,
       "^diffie-hellman-group1-sha1,diffie-hellman-group14-sha1"},
      // The removal that took it out goes; what else it removes stays removed.
      {"-ecdh-sha2-nistp256,curve25519-sha256", kNist, "-curve25519-sha256"},
      {"-*sha256", kCurve, "-*sha256,!curve25519-sha256"},
      {"-curve25519-sha256,*sha256", kCurve, "-*sha256,!curve25519-sha256"},
      // Nothing is removed any more: the base with the name.
      {"-ecdh-sha2-nistp256", kNist, "+ecdh-sha2-nistp256"},
      {"-ecdh-sha2-nistp256,!curve25519-sha256", kNist, "+ecdh-sha2-nistp256"},
      // A removal cannot add what the base lacks.
      {"-ecdh-sha2-nistp256", kGroup14Sha1,
       "curve25519-sha256,diffie-hellman-group14-sha256,diffie-hellman-group14-sha1"},
  };
  for (const Case& c : cases) {
    const Names before = ResolveAlgorithmList(c.value, kBase, kKnown);
    const std::string allowing = AllowingAlgorithm(c.value, c.name, kBase, before);
    EXPECT_EQ(allowing, c.want) << c.value;
    // The new line offers the name and keeps everything the old one offered.
    Names wanted = before;
    wanted.push_back(c.name);
    EXPECT_TRUE(HoldsAll(ResolveAlgorithmList(allowing, kBase, kKnown), wanted)) << allowing;
  }
}

}  // namespace
}  // namespace ssh
