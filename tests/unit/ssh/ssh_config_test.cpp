#include "ssh/ssh_config.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

namespace ssh {

// Shows both sides in full when a comparison fails.
void PrintTo(const HostConfig& config, std::ostream* os) {
  auto text = [](const auto& value) {
    if (!value) return std::string("(none)");
    if constexpr (std::is_same_v<std::decay_t<decltype(*value)>, int>) {
      return std::to_string(*value);
    } else {
      return "\"" + *value + "\"";
    }
  };
  *os << "{hostName " << text(config.hostName) << ", user " << text(config.user) << ", port "
      << text(config.port) << ", identityFiles [";
  for (const std::string& file : config.identityFiles) *os << " \"" << file << "\"";
  *os << " ]}";
}

namespace {

const SshConfigContext kAnn{"/home/ann", "ann"};

HostConfig Parse(const std::string& text, const std::string& alias) {
  Result<HostConfig> result = ParseSshConfig(text, "cfg", alias, kAnn);
  EXPECT_TRUE(result.ok()) << result.status().message();
  return result.ok() ? result.value() : HostConfig();
}

HostConfig UserOnly(std::optional<std::string> user) {
  HostConfig config;
  config.user = std::move(user);
  return config;
}

struct MatchCase {
  const char* alias;
  const char* text;
  std::optional<std::string> user;
};

TEST(SshConfigParse, HostPatternsSelectTheBlock) {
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

void ExpectParses(const std::vector<ParseCase>& cases) {
  for (const ParseCase& c : cases) {
    EXPECT_EQ(Parse(c.text, c.alias), c.want) << "alias " << c.alias << " in:\n" << c.text;
  }
}

TEST(SshConfigParse, FirstValueWins) {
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
       {"10.0.0.1", "first", 2222, {}}},
      {"udm", "User a\nUser b\nHost udm\n  User c\n", UserOnly("a")},
      // A value from a block that does not apply takes no turn.
      {"udm", "Host nas\n  User n\nHost *\n  User any\n", UserOnly("any")},
  });
}

TEST(SshConfigParse, IdentityFilesAccumulateAndExpand) {
  ExpectParses({
      {"udm",
       "Host udm\n"
       "  IdentityFile ~/.ssh/id_udm\n"
       "  IdentityFile none\n"
       "Host nas\n"
       "  IdentityFile /keys/nas\n"
       "Host *\n"
       "  IdentityFile /keys/all\n"
       "  IdentityFile NONE\n"
       "  IdentityFile ~/.ssh/id_udm\n",
       {std::nullopt,
        std::nullopt,
        std::nullopt,
        {"/home/ann/.ssh/id_udm", "/keys/all", "/home/ann/.ssh/id_udm"}}},
      {"udm",
       "IdentityFile %d/k_%u_%h_100%%\n"
       "IdentityFile ~\n"
       "IdentityFile ~nobody/k\n"
       "IdentityFile keys/%%d%z\n",
       {std::nullopt,
        std::nullopt,
        std::nullopt,
        {"/home/ann/k_ann_udm_100%", "/home/ann", "~nobody/k", "keys/%d%z"}}},
      // %h is the host logged in to, so a HostName given later still counts.
      {"udm",
       "IdentityFile ~/.ssh/%h.key\nHostName %h.lan\n",
       {"udm.lan", std::nullopt, std::nullopt, {"/home/ann/.ssh/udm.lan.key"}}},
  });
}

TEST(SshConfigParse, TildeExpansionLeavesPercentInHomeAlone) {
  Result<HostConfig> got =
      ParseSshConfig("IdentityFile ~/k_%u\n", "cfg", "udm", {"/home/100%d", "ann"});
  ASSERT_TRUE(got.ok()) << got.status().message();
  EXPECT_EQ(got.value().identityFiles, std::vector<std::string>{"/home/100%d/k_ann"});
}

TEST(SshConfigParse, HostNameExpandsAlias) {
  ExpectParses({
      {"udm", "HostName %h.lan\n", {"udm.lan", std::nullopt, std::nullopt, {}}},
      {"UDM", "Host UDM\n  HostName %h.lan\n", {"UDM.lan", std::nullopt, std::nullopt, {}}},
      {"udm", "HostName x%%h%%\n", {"x%h%", std::nullopt, std::nullopt, {}}},
      {"udm", "HostName 10.0.0.1\n", {"10.0.0.1", std::nullopt, std::nullopt, {}}},
  });
}

TEST(SshConfigParse, LineSyntax) {
  const HostConfig full{"10.0.0.1", "admin", 2222, {"/home/ann/k"}};
  ExpectParses({
      {"udm", "Host=udm\nHostName=10.0.0.1\nUser = admin\nPort =2222\nIdentityFile= ~/k\n", full},
      {"udm", "HOST udm\nhostname 10.0.0.1\nUSER admin\npOrT 2222\nIdentityFILE ~/k\n", full},
      {"udm",
       "Host\tudm\r\n\tHostName\t10.0.0.1\r\n\tUser admin\r\n\tPort 2222\r\n\tIdentityFile ~/k",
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
       {"10.0.0.1", "admin#1", 2222, {"/home/ann/k"}}},
      {"udm",
       "User \"ad min\"\nIdentityFile \"~/my keys/udm\"\nHostName \"10.0.\"0.1\n",
       {"10.0.0.1", "ad min", std::nullopt, {"/home/ann/my keys/udm"}}},
      {"udm",
       "ForwardAgent yes\nFrobnicate \"a b\" c\nLocalForward 8080 localhost:80\nUser admin\n",
       UserOnly("admin")},
      // Arguments missing: the line says nothing.
      {"udm", "User\nHostName\nIdentityFile\nUser admin\n", UserOnly("admin")},
      {"udm", "Port 1\n", {std::nullopt, std::nullopt, 1, {}}},
      {"udm", "Port 65535\n", {std::nullopt, std::nullopt, 65535, {}}},
      {"udm", "Port 022\n", {std::nullopt, std::nullopt, 22, {}}},
  });
}

TEST(SshConfigParse, MatchBlocksNeverApply) {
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
  };
  for (const ErrorCase& c : cases) {
    Result<HostConfig> got = ParseSshConfig(c.text, "cfg", "udm", kAnn);
    ASSERT_FALSE(got.ok()) << c.text;
    EXPECT_EQ(got.status().message(), c.want) << c.text;
  }
}

// A home directory of its own under the test's temporary directory.
class SshConfigFiles : public testing::Test {
 protected:
  void SetUp() override {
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
    std::ofstream(path) << text;
  }

  std::string ConfigPath() const { return home_ + "/.ssh/config"; }
  Result<HostConfig> Read(const std::string& alias) const {
    return ReadSshConfig(ConfigPath(), alias, {home_, "ann"});
  }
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

  got = ReadSshConfig(home_ + "/no-such-dir/config", "udm", {home_, "ann"});
  ASSERT_TRUE(got.ok()) << got.status().message();
  EXPECT_EQ(got.value(), HostConfig());
}

TEST_F(SshConfigFiles, ReadsTheFile) {
  Write(".ssh/config", "Host udm\n  HostName 10.0.0.1\n  User admin\n  IdentityFile %d/k\n");
  Result<HostConfig> got = Read("udm");
  ASSERT_TRUE(got.ok()) << got.status().message();
  EXPECT_EQ(got.value(), (HostConfig{"10.0.0.1", "admin", std::nullopt, {home_ + "/k"}}));
}

TEST_F(SshConfigFiles, DirectoryInPlaceOfTheFileIsAnError) {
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
  Write(".ssh/conf.d/b.conf", "User fromB\nIdentityFile ~/.ssh/b\n");
  Write(".ssh/conf.d/a.conf", "User fromA\nIdentityFile ~/.ssh/a\n");
  Write(".ssh/conf.d/c.txt", "User fromTxt\n");
  Result<HostConfig> got = Read("udm");
  ASSERT_TRUE(got.ok()) << got.status().message();
  EXPECT_EQ(got.value(),
            (HostConfig{std::nullopt,
                        "fromA",
                        std::nullopt,
                        {home_ + "/.ssh/extra", home_ + "/.ssh/a", home_ + "/.ssh/b"}}));
}

TEST_F(SshConfigFiles, IncludeHomeAbsoluteAndMissingPaths) {
  Write(".ssh/config",
        "Include nowhere.conf nowhere/*.conf ~/elsewhere/first.conf " + home_ + "/second.conf\n");
  Write("elsewhere/first.conf", "IdentityFile /first\n");
  Write("second.conf", "User second\nIdentityFile /second\n");
  Result<HostConfig> got = Read("udm");
  ASSERT_TRUE(got.ok()) << got.status().message();
  EXPECT_EQ(got.value(), (HostConfig{std::nullopt, "second", std::nullopt, {"/first", "/second"}}));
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
  EXPECT_EQ(got.value(), (HostConfig{std::nullopt, std::nullopt, 2222, {}}));
}

TEST_F(SshConfigFiles, IncludedFileErrorsNameThatFile) {
  Write(".ssh/config", "User admin\nInclude bad.conf\n");
  Write(".ssh/bad.conf", "\nPort 0\n");
  ExpectError(home_ + "/.ssh/bad.conf line 2: bad port \"0\"");

  Write(".ssh/config", "Include conf.d\n");
  std::filesystem::create_directories(home_ + "/.ssh/conf.d");
  ExpectError("cannot read ssh config " + home_ + "/.ssh/conf.d: Is a directory");
}

// config includes level1.conf, which includes level2.conf, and so on: sixteen
// nested Include lines are read, the seventeenth is refused.
TEST_F(SshConfigFiles, IncludesNestSixteenDeep) {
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
  EXPECT_EQ(got.value(), (HostConfig{std::nullopt, "deep", std::nullopt, {}}));
  chain(17);
  ExpectError(home_ + "/.ssh/level16.conf line 1: too many nested includes");
}

TEST_F(SshConfigFiles, IncludingItselfStopsAtTheDepthLimit) {
  Write(".ssh/config", "Include config\n");
  ExpectError(ConfigPath() + " line 1: too many nested includes");
}

}  // namespace
}  // namespace ssh
