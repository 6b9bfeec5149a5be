/*
 * Checks how an ssh client configuration is read for one host alias: which blocks apply, which
 * value is kept, how arguments are split, which errors are reported and how Include brings in
 * other files. The first tests hand text straight to ParseSshConfig, mostly through Parse and
 * ExpectParses, under the file name "cfg" and with the fixed context kAnn. The SshConfigFiles
 * tests write real files under a temporary home and go through ReadSshConfig, with a context built
 * for that home. Small builders such as Where, Files and Algorithms make the HostConfig that a
 * case expects.
 */
#include "ssh/ssh_config.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

namespace ssh {

// Shows both sides in full when a comparison fails.
void PrintTo(const HostConfig& config, std::ostream* os) {
  // gtest finds PrintTo by argument-dependent lookup, so it has to stay out of the unnamed
  // namespace below. Strings are quoted, so that an empty one can be told from an absent one.
  auto text = [](const auto& value) {
    if (!value) return std::string("(none)");
    // The branch not taken has to be dropped at compile time, because std::to_string does not
    // accept a string.
    if constexpr (std::is_same_v<std::decay_t<decltype(*value)>, int>) {
      return std::to_string(*value);
    } else {
      return "\"" + *value + "\"";
    }
  };
  *os << "{hostName " << text(config.hostName) << ", user " << text(config.user) << ", port "
      << text(config.port) << ", identityFiles [";
  for (const std::string& file : config.identityFiles) *os << " \"" << file << "\"";
  *os << " ], hostKeyAlias " << text(config.hostKeyAlias) << ", algorithms [";
  for (const auto& [kind, line] : config.algorithms) {
    *os << " " << AlgorithmKeyword(kind) << " \"" << line.value << "\" at " << line.file << ":"
        << line.line << (line.hostOnly ? " (host only)" : "");
  }
  *os << " ]}";
}

namespace {

// The user, uid, host name and environment are fixed, so that results do not depend on the machine
// running the tests. KEYS is the one variable set, which is what makes ${KEYS}/${NOPE} fail on
// NOPE in ErrorsNameFileAndLine.
SshConfigContext Context(const std::string& home) {
  SshConfigContext context;
  context.home = home;
  context.localUser = "ann";
  context.uid = "1000";
  context.localHost = "lab-pc";
  context.environment = {{"KEYS", "/srv/keys"}};
  return context;
}

const SshConfigContext kAnn = Context("/home/ann");

// What a file says about where and as whom to log in, with nothing about
// identity files or a host key alias.
HostConfig Where(std::optional<std::string> hostName, std::optional<std::string> user,
                 std::optional<int> port) {
  // The values go by position: host name, user, port, identity files, host key alias. The first
  // two have the same type, so swapping them would still compile. The algorithms are left empty.
  return HostConfig{std::move(hostName), std::move(user), port, {}, std::nullopt};
}

HostConfig Files(std::vector<std::string> identityFiles) {
  return HostConfig{std::nullopt, std::nullopt, std::nullopt, std::move(identityFiles),
                    std::nullopt};
}

// The name "cfg" given here is the one that expected algorithm lines carry. A parse that fails is
// recorded as a test failure and gives an empty HostConfig, so a table goes on to its next case.
HostConfig Parse(const std::string& text, const std::string& alias) {
  Result<HostConfig> result = ParseSshConfig(text, "cfg", alias, kAnn);
  EXPECT_TRUE(result.ok()) << result.status().message();
  return result.ok() ? result.value() : HostConfig();
}

HostConfig UserOnly(std::optional<std::string> user) {
  return Where(std::nullopt, std::move(user), std::nullopt);
}

// One alias tried against one text. A user of nullopt means that no line setting a user applied.
struct MatchCase {
  const char* alias;
  const char* text;
  std::optional<std::string> user;
};

TEST(SshConfigParse, HostPatternsSelectTheBlock) {
  // Each text sets a user, so the user that comes back shows which block was selected. The whole
  // alias has to match. *ab takes aab only if the matcher tries again after the first a leads
  // nowhere, and a*b?c refuses aXbYZc because ? takes the Y and c then meets Z. A negated pattern
  // that matches rules the block out wherever it stands on the line.
  const MatchCase cases[] = {
      {"udm", "Host udm\n  User u\n", "u"},
      {"udm2", "Host udm\n  User u\n", std::nullopt},
      {"ud", "Host udm\n  User u\n", std::nullopt},
      // The alias is matched as typed, case and all.
      {"UDM", "Host udm\n  User u\n", std::nullopt},
      {"udm", "Host UDM\n  User u\n", std::nullopt},
      {"udm.lan", "Host *.lan\n  User u\n", "u"},
      {"udm", "Host *.lan\n  User u\n", std::nullopt},
      {"udm.lan.example", "Host *.lan\n  User u\n", std::nullopt},
      {"udm1", "Host udm?\n  User u\n", "u"},
      {"udm", "Host udm?\n  User u\n", std::nullopt},
      {"udm12", "Host udm?\n  User u\n", std::nullopt},
      {"aab", "Host *ab\n  User u\n", "u"},
      {"aXbYZc", "Host a*b?c\n  User u\n", std::nullopt},
      {"aXbYbZc", "Host a*b*c\n  User u\n", "u"},
      {"anything", "Host *\n  User u\n", "u"},
      {"udm", "Host nas udm router\n  User u\n", "u"},
      {"nas", "Host * !udm\n  User u\n", "u"},
      {"udm", "Host * !udm\n  User u\n", std::nullopt},
      {"udm", "Host !udm *\n  User u\n", std::nullopt},
      {"udm", "Host !u?m udm\n  User u\n", std::nullopt},
      // A negation alone never selects anything.
      {"udm", "Host !nas\n  User u\n", std::nullopt},
      {"udm", "Host\n  User u\n", std::nullopt},
      {"udm", "Host \"udm\"\n  User u\n", "u"},
      {"udm", "Host=udm\n  User u\n", "u"},
      // Lines before the first Host apply everywhere; a Host line ends the block before it.
      {"udm", "User global\nHost nas\n  User n\n", "global"},
      {"nas", "User global\nHost nas\n  User n\n", "global"},
      {"udm", "Host udm\n  Port 22\nHost nas\n  User n\n", std::nullopt},
      {"udm", "Host nas\n  User n\nHost udm\n  User u\n", "u"},
  };
  for (const MatchCase& c : cases) {
    HostConfig got = Parse(c.text, c.alias);
    EXPECT_EQ(got.user, c.user) << "alias " << c.alias << " in:\n" << c.text;
  }
}

struct ParseCase {
  const char* alias;
  const char* text;
  HostConfig want;
};

// Compares the HostConfig as a whole, unlike the table above, which looks at the user alone.
void ExpectParses(const std::vector<ParseCase>& cases) {
  for (const ParseCase& c : cases) {
    EXPECT_EQ(Parse(c.text, c.alias), c.want) << "alias " << c.alias << " in:\n" << c.text;
  }
}

TEST(SshConfigParse, FirstValueWins) {
  // Each keyword is settled by itself. In the first case the host name and port come from the
  // first udm block and the user from the second, as the first sets none; Host * then finds all
  // three taken.
  ExpectParses({
      {"udm",
       "Host udm\n"
       "  HostName 10.0.0.1\n"
       "  Port 2222\n"
       "Host udm\n"
       "  HostName 10.0.0.2\n"
       "  User first\n"
       "  Port 2200\n"
       "Host *\n"
       "  User second\n"
       "  Port 22\n",
       Where("10.0.0.1", "first", 2222)},
      {"udm", "User a\nUser b\nHost udm\n  User c\n", UserOnly("a")},
      // A value from a block that does not apply takes no turn.
      {"udm", "Host nas\n  User n\nHost *\n  User any\n", UserOnly("any")},
  });
}

AlgorithmLine At(std::string value, std::string file, int line, bool hostOnly) {
  return AlgorithmLine{std::move(value), std::move(file), line, hostOnly};
}

// The map has room for one line of each kind, which suits a rule where the first value wins.
HostConfig Algorithms(std::map<AlgorithmKind, AlgorithmLine> lines) {
  HostConfig config;
  config.algorithms = std::move(lines);
  return config;
}

// Kept as written, with where they are: the advice after a failed
// negotiation names the line. A line is for the host alone where its Host
// line names no other.
TEST(SshConfigParse, AlgorithmKeywordsKeepTheFirstValueAndItsPlace) {
  ExpectParses({
      {"udm",
       "KexAlgorithms +diffie-hellman-group14-sha1\n"
       "Host nas\n"
       "  Ciphers aes128-cbc\n"
       "Host udm !udm-old\n"
       "  ciphers=^aes128-ctr\n"
       "  HostKeyAlgorithms \"+ssh-rsa\"\n"
       "  KexAlgorithms curve25519-sha256\n"
       "  PubkeyAcceptedKeyTypes +ssh-rsa\n"
       "Host udm udm-lab\n"
       "  MACs -hmac-sha1 # not this one's\n"
       "  PubkeyAcceptedAlgorithms ssh-ed25519\n"
       "Host *\n"
       "  MACs hmac-sha2-256\n",
       Algorithms({
           {AlgorithmKind::kKeyExchange, At("+diffie-hellman-group14-sha1", "cfg", 1, false)},
           {AlgorithmKind::kCipher, At("^aes128-ctr", "cfg", 5, true)},
           {AlgorithmKind::kHostKey, At("+ssh-rsa", "cfg", 6, true)},
           {AlgorithmKind::kPublicKey, At("+ssh-rsa", "cfg", 8, true)},
           {AlgorithmKind::kMac, At("-hmac-sha1", "cfg", 10, false)},
       })},
      // Patterns that may match other hosts; an empty value takes no turn.
      {"udm", "Host udm*\n  Ciphers aes256-ctr\nHost udm\n  MACs \"\"\n  MACs hmac-sha1\n",
       Algorithms({{AlgorithmKind::kCipher, At("aes256-ctr", "cfg", 2, false)},
                   {AlgorithmKind::kMac, At("hmac-sha1", "cfg", 5, true)}})},
      {"udm", "Match all\n  Ciphers aes256-ctr\n", HostConfig()},
  });
}

// Kept as written: their tokens depend on the connection.
TEST(SshConfigParse, IdentityFilesAccumulateAsWritten) {
  // Every IdentityFile line that applies adds an entry, in file order, and "none" is kept in its
  // place like a path, whatever its case. HostKeyAlias, in the second case, goes by the first
  // value instead.
  ExpectParses({
      {"udm",
       "Host udm\n"
       "  IdentityFile ~/.ssh/id_udm\n"
       "  IdentityFile none\n"
       "Host nas\n"
       "  IdentityFile /keys/nas\n"
       "Host *\n"
       "  IdentityFile /keys/%h_%r_%C\n"
       "  IdentityFile NONE\n"
       "  IdentityFile ${KEYS}/%k\n",
       Files({"~/.ssh/id_udm", "none", "/keys/%h_%r_%C", "NONE", "${KEYS}/%k"})},
      {"udm", "HostKeyAlias udm-main\nHostKeyAlias second\n",
       HostConfig{std::nullopt, std::nullopt, std::nullopt, {}, "udm-main"}},
  });
}

TEST(SshConfigParse, HostNameExpandsAlias) {
  // %h becomes the alias as typed and %% a single percent sign, so x%%h%% gives x%h% with no token
  // in it. %p is an error in a HostName that is used, so the last two cases pass only if an unused
  // value is left alone.
  ExpectParses({
      {"udm", "HostName %h.lan\n", Where("udm.lan", std::nullopt, std::nullopt)},
      {"UDM", "Host UDM\n  HostName %h.lan\n", Where("UDM.lan", std::nullopt, std::nullopt)},
      {"udm", "HostName x%%h%%\n", Where("x%h%", std::nullopt, std::nullopt)},
      {"udm", "HostName 10.0.0.1\n", Where("10.0.0.1", std::nullopt, std::nullopt)},
      // Only the value used is expanded.
      {"udm", "HostName %h\nHostName %p\n", Where("udm", std::nullopt, std::nullopt)},
      {"udm", "Host nas\n  HostName %p\n", HostConfig()},
  });
}

TEST(SshConfigParse, LineSyntax) {
  // The first three cases are spellings that have to read alike: an equals sign with or without
  // blanks, keywords in mixed case, and tabs with CRLF endings and no line feed after the last
  // line.
  const HostConfig full{"10.0.0.1", "admin", 2222, {"~/k"}, std::nullopt};
  // A # opens a comment only where a word would start, so admin#1 stays whole. Unknown keywords
  // are passed over. An empty argument does not count as the first value, which leaves the later
  // "User admin" to be used. Port 022 is decimal 22, where an octal reading would give 18.
  ExpectParses({
      {"udm", "Host=udm\nHostName=10.0.0.1\nUser = admin\nPort =2222\nIdentityFile= ~/k\n", full},
      {"udm", "HOST udm\nhostname 10.0.0.1\nUSER admin\npOrT 2222\nIdentityFILE ~/k\n", full},
      {"udm",
       "Host\tudm\r\n\tHostName\t10.0.0.1\r\n\tUser admin \f\r\n\tPort 2222\r\n\tIdentityFile ~/k",
       full},
      {"udm",
       "# Host nas\n"
       "\n"
       "   \t\n"
       "  # User nobody\n"
       "HostName 10.0.0.1 # the lab one\n"
       "User admin#1\n"
       "Port 2222\n"
       "IdentityFile ~/k\n",
       HostConfig{"10.0.0.1", "admin#1", 2222, {"~/k"}, std::nullopt}},
      {"udm",
       "ForwardAgent yes\nFrobnicate \"a b\" c\nLocalForward 8080 localhost:80\nUser admin\n",
       UserOnly("admin")},
      // Arguments missing or empty: the line says nothing.
      {"udm", "User\nHostName\nIdentityFile\nUser admin\n", UserOnly("admin")},
      {"udm", "User ''\nHostName \"\"\nIdentityFile ''\nHostKeyAlias ''\nUser admin\n",
       UserOnly("admin")},
      {"udm", "Port 1\n", Where(std::nullopt, std::nullopt, 1)},
      {"udm", "Port 65535\n", Where(std::nullopt, std::nullopt, 65535)},
      {"udm", "Port 022\n", Where(std::nullopt, std::nullopt, 22)},
  });
}

// Each line's value as OpenSSH's argv_split reads it (ssh -G shows the same
// user for these lines).
TEST(SshConfigParse, ArgumentsAreSplitAsSshSplitsThem) {
  struct Case {
    const char* line;
    const char* user;
  };
  // The literals double each backslash. In the fifth case the file holds "x"'y'\"z: a quoted x, a
  // quoted y, an escaped quote and a bare z join into the single argument xy"z. Inside one kind of
  // quote the other kind is plain text. A backslash is dropped before a quote, before another
  // backslash and, outside quotes, before a space; before x or # or at the end of the line it
  // stays.
  const Case cases[] = {
      {"User admin", "admin"},
      {"User \"ad min\"", "ad min"},
      {"User 'ad min'", "ad min"},
      {"User ad\" \"min", "ad min"},
      {"User \"x\"'y'\\\"z", "xy\"z"},
      {"User 'it\"s'", "it\"s"},
      {"User \"it's\"", "it's"},
      {"User 'a\\'b'", "a'b"},
      {"User \"a\\\"b\"", "a\"b"},
      {"User a\\ b", "a b"},
      // Inside quotes a backslash before a space is kept.
      {"User 'a\\ b'", "a\\ b"},
      {"User a\\\\b", "a\\b"},
      {"User a\\x\\\\y", "a\\x\\y"},
      {"User a\\", "a\\"},
      {"User '#admin'", "#admin"},
      {"User \\#admin", "\\#admin"},
      {"User = 'ad=min'", "ad=min"},
      {"User\t'\tad min\t'", "\tad min\t"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Parse(std::string(c.line) + "\n", "udm").user, c.user) << c.line;
  }
  // A quoted pattern may hold a space and is still one pattern. If it were split there, the alias
  // ud would match in the last check.
  EXPECT_EQ(Parse("Host 'ud m' udm\n  User u\n", "udm").user, "u");
  EXPECT_EQ(Parse("Host 'ud m' udm\n  User u\n", "ud m").user, "u");
  EXPECT_EQ(Parse("Host 'ud m'\n  User u\n", "ud").user, std::nullopt);
}

TEST(SshConfigParse, MatchBlocksNeverApply) {
  // Match conditions are not weighed: neither "Match all" nor "Match host udm" lets its lines
  // through. The Match line still ends the block before it, so Port 1000 in the last case does not
  // reach udm, and the next Host line is judged afresh.
  ExpectParses({
      {"udm",
       "Match host udm\n"
       "  User m\n"
       "  Port 1000\n"
       "  IdentityFile /m\n"
       "Host udm\n"
       "  User h\n",
       UserOnly("h")},
      {"udm", "Match all\n  User m\nHost *\n  User after\n", UserOnly("after")},
      {"udm", "Host udm\n  User h\nMatch all\n  Port 1000\n", UserOnly("h")},
  });
}

struct ErrorCase {
  const char* text;
  const char* want;
};

TEST(SshConfigParse, ErrorsNameFileAndLine) {
  // 4294967318 is 2^32 + 22 and would pass for port 22 if it were cut to 32 bits. A Port with no
  // argument is an error, unlike a User or HostName with none. In 'admin\' the backslash escapes
  // the last quote, so the quoted part never ends.
  const ErrorCase cases[] = {
      {"Port 0\n", "cfg line 1: bad port \"0\""},
      {"\nHost udm\n  Port 65536\n", "cfg line 3: bad port \"65536\""},
      {"Port 22x\n", "cfg line 1: bad port \"22x\""},
      {"Port -22\n", "cfg line 1: bad port \"-22\""},
      {"Port 4294967318\n", "cfg line 1: bad port \"4294967318\""},
      {"Port\n", "cfg line 1: bad port \"\""},
      {"Port \"\"\n", "cfg line 1: bad port \"\""},
      // Checked even where it would not apply, and after a first value.
      {"Host nas\n  Port 0\n", "cfg line 2: bad port \"0\""},
      {"Port 22\nPort ssh\n", "cfg line 2: bad port \"ssh\""},
      {"User admin\nHostName \"10.0.0.1\n", "cfg line 2: invalid quotes"},
      {"User 'admin\n", "cfg line 1: invalid quotes"},
      {"User \"admin'\n", "cfg line 1: invalid quotes"},
      {"User 'admin\\'\n", "cfg line 1: invalid quotes"},
      {"Host nas\n  User 'n\n", "cfg line 2: invalid quotes"},
      // Tokens that can never expand, in lines that apply.
      {"\nHostName %h.%p\n", "cfg line 2: HostName \"%h.%p\": unknown token %p"},
      {"IdentityFile ~/k_%x\n", "cfg line 1: IdentityFile \"~/k_%x\": unknown token %x"},
      {"IdentityFile /k\nIdentityFile '/k_%'\n",
       "cfg line 2: IdentityFile \"/k_%\": % at the end with no token"},
      {"IdentityFile ${KEYS}/${NOPE}\n",
       "cfg line 1: IdentityFile \"${KEYS}/${NOPE}\": environment variable NOPE is not set"},
      {"IdentityFile ~nobody/k\n", "cfg line 1: IdentityFile \"~nobody/k\": no such user nobody"},
  };
  for (const ErrorCase& c : cases) {
    Result<HostConfig> got = ParseSshConfig(c.text, "cfg", "udm", kAnn);
    ASSERT_FALSE(got.ok()) << c.text;
    EXPECT_EQ(got.status().message(), c.want) << c.text;
  }
}

TEST(SshConfigParse, TokensAreCheckedOnlyWhereTheyApply) {
  // The same tokens fail the parse where their line applies. Bad ports and unbalanced quotes
  // differ: they are refused even in a block for another host.
  ExpectParses({
      {"udm", "Host nas\n  IdentityFile /k_%x\n  HostName %p\n", HostConfig()},
      {"udm", "IdentityFile none\n", Files({"none"})},
  });
}

// A home directory of its own under the test's temporary directory.
class SshConfigFiles : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the six X characters, so it needs a buffer it may change;
    // pattern then holds the name of the directory that was made.
    std::string pattern = testing::TempDir() + "ssh_config_test.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    home_ = pattern;
    std::filesystem::create_directories(home_ + "/.ssh");
  }
  void TearDown() override { std::filesystem::remove_all(home_); }

  // Writes text to the file at relative (under the home directory).
  void Write(const std::string& relative, const std::string& text) {
    std::filesystem::path path = home_ + "/" + relative;
    std::filesystem::create_directories(path.parent_path());
    // The unnamed stream is flushed and closed at the end of this statement, before anything reads
    // the file. Opening it empties an existing file, so a second Write to the same path replaces
    // the text.
    std::ofstream(path) << text;
  }

  std::string ConfigPath() const { return home_ + "/.ssh/config"; }
  // The context gets home_ as its home, so that ~/ in an Include leads into the temporary
  // directory and not to the home of whoever runs the tests.
  Result<HostConfig> Read(const std::string& alias) const {
    return ReadSshConfig(ConfigPath(), alias, Context(home_));
  }
  // ASSERT_FALSE returns from this helper only; the calling test carries on with its next step.
  void ExpectError(const std::string& want) const {
    Result<HostConfig> got = Read("udm");
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.status().message(), want);
  }

  std::string home_;
};

TEST_F(SshConfigFiles, MissingFileIsNoConfiguration) {
  Result<HostConfig> got = Read("udm");
  ASSERT_TRUE(got.ok()) << got.status().message();
  EXPECT_EQ(got.value(), HostConfig());

  // A missing parent directory counts the same as a missing file.
  got = ReadSshConfig(home_ + "/no-such-dir/config", "udm", Context(home_));
  ASSERT_TRUE(got.ok()) << got.status().message();
  EXPECT_EQ(got.value(), HostConfig());
}

TEST_F(SshConfigFiles, ReadsTheFile) {
  Write(".ssh/config", "Host udm\n  HostName 10.0.0.1\n  User admin\n  IdentityFile %d/k\n");
  Result<HostConfig> got = Read("udm");
  ASSERT_TRUE(got.ok()) << got.status().message();
  EXPECT_EQ(got.value(), (HostConfig{"10.0.0.1", "admin", std::nullopt, {"%d/k"}, std::nullopt}));
}

TEST_F(SshConfigFiles, DirectoryInPlaceOfTheFileIsAnError) {
  // Something that exists but cannot be read must not pass for a missing file, which would quietly
  // give an empty configuration.
  std::filesystem::create_directories(ConfigPath());
  ExpectError("cannot read ssh config " + ConfigPath() + ": Is a directory");
}

TEST_F(SshConfigFiles, BadPortNamesThePath) {
  Write(".ssh/config", "Host udm\n  User admin\n  Port 70000\n");
  ExpectError(ConfigPath() + " line 3: bad port \"70000\"");
}

TEST_F(SshConfigFiles, IncludeRelativePathAndGlobInLexicalOrder) {
  Write(".ssh/config",
        "Include extra.conf\n"
        "Host udm\n"
        "  Include conf.d/*.conf\n");
  Write(".ssh/extra.conf", "Host udm\n  IdentityFile ~/.ssh/extra\n");
  // b.conf is written before a.conf, so that the order of creation cannot be taken for lexical
  // order. a.conf has to be read first: its user wins and its identity file comes ahead of b's.
  // c.txt lies outside the pattern.
  Write(".ssh/conf.d/b.conf", "User fromB\nIdentityFile ~/.ssh/b\n");
  Write(".ssh/conf.d/a.conf", "User fromA\nIdentityFile ~/.ssh/a\n");
  Write(".ssh/conf.d/c.txt", "User fromTxt\n");
  Result<HostConfig> got = Read("udm");
  ASSERT_TRUE(got.ok()) << got.status().message();
  EXPECT_EQ(got.value(), (HostConfig{std::nullopt,
                                     "fromA",
                                     std::nullopt,
                                     {"~/.ssh/extra", "~/.ssh/a", "~/.ssh/b"},
                                     std::nullopt}));
}

TEST_F(SshConfigFiles, IncludeHomeAbsoluteAndMissingPaths) {
  // One Include line may hold several paths, read from left to right. The missing file and the
  // pattern that matches nothing are passed over without an error, and /first comes before
  // /second.
  Write(".ssh/config",
        "Include nowhere.conf nowhere/*.conf ~/elsewhere/first.conf " + home_ + "/second.conf\n");
  Write("elsewhere/first.conf", "IdentityFile /first\n");
  Write("second.conf", "User second\nIdentityFile /second\n");
  Result<HostConfig> got = Read("udm");
  ASSERT_TRUE(got.ok()) << got.status().message();
  EXPECT_EQ(
      got.value(),
      (HostConfig{std::nullopt, "second", std::nullopt, {"/first", "/second"}, std::nullopt}));
}

TEST_F(SshConfigFiles, IncludeKeepsTheBlockState) {
  Write(".ssh/config",
        "Host udm\n"
        "  Include nas-only.conf\n"
        "  Port 2222\n"
        "Host nas\n"
        "  Include udm-too.conf\n"
        "Match all\n"
        "  Include udm-too.conf\n");
  // Its Host line must not outlive the file.
  Write(".ssh/nas-only.conf", "Host nas\n  User nas\n");
  // Read from blocks that do not apply: its Host line cannot bring them back.
  Write(".ssh/udm-too.conf", "Host udm\n  HostName wrong\n");
  Result<HostConfig> got = Read("udm");
  ASSERT_TRUE(got.ok()) << got.status().message();
  // Port 2222 stands after an Include whose file ends inside a block for nas, and still has to
  // count for udm. A host name here would mean that an included file had been read as though the
  // block around its Include applied.
  EXPECT_EQ(got.value(), Where(std::nullopt, std::nullopt, 2222));
}

TEST_F(SshConfigFiles, AlgorithmLinesNameTheIncludedFile) {
  Write(".ssh/config", "Host udm\n  Include udm.conf\nHost *\n  Include all.conf\n");
  Write(".ssh/udm.conf", "\nKexAlgorithms +diffie-hellman-group14-sha1\n");
  Write(".ssh/all.conf", "HostKeyAlgorithms +ssh-rsa\n");
  Result<HostConfig> got = Read("udm");
  ASSERT_TRUE(got.ok()) << got.status().message();
  const std::string conf = home_ + "/.ssh/";
  // Line numbers start again in each file. Neither included file has a Host line, so the last flag
  // comes from the block around the Include: true under "Host udm", false under "Host *".
  EXPECT_EQ(got.value(),
            Algorithms({{AlgorithmKind::kKeyExchange,
                         At("+diffie-hellman-group14-sha1", conf + "udm.conf", 2, true)},
                        {AlgorithmKind::kHostKey, At("+ssh-rsa", conf + "all.conf", 1, false)}}));
}

TEST_F(SshConfigFiles, IncludedFileErrorsNameThatFile) {
  Write(".ssh/config", "User admin\nInclude bad.conf\n");
  Write(".ssh/bad.conf", "\nPort 0\n");
  ExpectError(home_ + "/.ssh/bad.conf line 2: bad port \"0\"");

  // This replaces the first config, so bad.conf is no longer read. Naming a directory is an error,
  // although naming a path that does not exist is not.
  Write(".ssh/config", "Include conf.d\n");
  std::filesystem::create_directories(home_ + "/.ssh/conf.d");
  ExpectError("cannot read ssh config " + home_ + "/.ssh/conf.d: Is a directory");
}

// config includes level1.conf, which includes level2.conf, and so on: sixteen
// nested Include lines are read, the seventeenth is refused.
TEST_F(SshConfigFiles, IncludesNestSixteenDeep) {
  // With 16 levels, config and level1.conf to level15.conf hold one Include each, sixteen in all,
  // and level16.conf sets the user that shows the end was reached.
  auto chain = [&](int levels) {
    Write(".ssh/config", "Include level1.conf\n");
    for (int level = 1; level < levels; ++level) {
      Write(".ssh/level" + std::to_string(level) + ".conf",
            "Include level" + std::to_string(level + 1) + ".conf\n");
    }
    Write(".ssh/level" + std::to_string(levels) + ".conf", "User deep\n");
  };
  chain(16);
  Result<HostConfig> got = Read("udm");
  ASSERT_TRUE(got.ok()) << got.status().message();
  EXPECT_EQ(got.value(), UserOnly("deep"));
  // The longer chain overwrites the shorter one. level16.conf now holds the seventeenth Include
  // instead of the user, so the error names that file and not level17.conf.
  chain(17);
  ExpectError(home_ + "/.ssh/level16.conf line 1: too many nested includes");
}

TEST_F(SshConfigFiles, IncludingItselfStopsAtTheDepthLimit) {
  // A loop gets no message of its own: the file is read again at each level until the limit is
  // met, and the error names config because each level is that same file.
  Write(".ssh/config", "Include config\n");
  ExpectError(ConfigPath() + " line 1: too many nested includes");
}

}  // namespace
}  // namespace ssh
