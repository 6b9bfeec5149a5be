/*
 * Checks how a presented host key is judged against known_hosts text, and how new entries are
 * named, written and stored. The table tests run CheckKnownHosts on text in memory with one fixed
 * key, so a row varies only the text, host and port. A further test feeds the output of
 * KnownHostsLine back into the check to show that the two agree on the format. The fixture tests
 * then use real files in a temporary directory, covering what the text-only tests cannot: missing
 * or unreadable paths, permissions, and appending without damage to existing lines.
 */
#include "ssh/known_hosts.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace ssh {
namespace {

using namespace std::string_literals;

// Real public keys, made with `ssh-keygen -t ed25519 -N '' -f k` (and -t ecdsa
// -b 256), their .pub blobs pasted here.
const std::string kEd25519 = "AAAAC3NzaC1lZDI1NTE5AAAAIA+oBYKF9ixynKYVWvjTty9mbXm2/X07dmDQXlE59JLB";
// Same type as kEd25519 but another key, so a matching line with it counts as changed rather than
// as another type.
const std::string kOtherEd25519 =
    "AAAAC3NzaC1lZDI1NTE5AAAAIPtTi3E2LCi9v0KgRP8wIjXUNcpS7zux7cmolfmd82O6";
const std::string kEcdsa =
    "AAAAE2VjZHNhLXNoYTItbmlzdHAyNTYAAAAIbmlzdHAyNTYAAABBBNK3Z4xFA7AHU4skJ7LPBoNMgTT4daRHYlWOB1IQho"
    "KKqh4kgynVfHyL82xXT+sMNjj02bFRX1VkiRiWXXHewIw=";
// kEcdsa with its unused trailing bits set ("wIw=" -> "wIx="): not the
// canonical text of any blob.
const std::string kEcdsaNonCanonical = kEcdsa.substr(0, kEcdsa.size() - 2) + "x=";

// The name "[127.0.0.1]:2222" hashed with salt bytes 0x01..0x14:
//   /usr/bin/python3 -c 'import hmac,hashlib,base64; s=bytes(range(1,21));
//     print(base64.b64encode(s), base64.b64encode(
//       hmac.new(s, b"[127.0.0.1]:2222", hashlib.sha1).digest()))'
// and confirmed with `ssh-keygen -F '[127.0.0.1]:2222' -f <file>`.
const std::string kHashedLoopback2222 =
    "|1|AQIDBAUGBwgJCgsMDQ4PEBESExQ=|6nwC5rG6k7vxYwKIoAwPZGhI1VE=";
// The same name hashed the same way with a 16-byte salt (bytes 0x01..0x10),
// which `ssh-keygen -F` does not find: salts are as long as the digest.
const std::string kShortSaltLoopback2222 =
    "|1|AQIDBAUGBwgJCgsMDQ4PEA==|tSYZsOaqQuaPlC/+75I1zEgTltA=";

// The key offered in every check here. It has to stay below kEd25519, because objects in one
// source file are initialised in order of definition.
const HostKey kPresented{"ssh-ed25519", kEd25519};

// Ends the line itself, so that results can be joined into a file text and each one adds exactly
// one to the line count.
std::string Line(const std::string& hosts, const std::string& type, const std::string& base64) {
  return hosts + " " + type + " " + base64 + "\n";
}
// A line holding the presented key: if its hosts match, the verdict is kKnown.
std::string Ed(const std::string& hosts) {
  return Line(hosts, "ssh-ed25519", kEd25519);
}
// A line of the presented type with a different key: if its hosts match and no better line exists,
// the verdict is kChanged.
std::string OtherEd(const std::string& hosts) {
  return Line(hosts, "ssh-ed25519", kOtherEd25519);
}
// A line of another key type, which on a host match alone gives kOtherType, not kChanged.
std::string Ecdsa(const std::string& hosts) {
  return Line(hosts, "ecdsa-sha2-nistp256", kEcdsa);
}

using Kind = KnownHostsVerdict::Kind;

struct CheckCase {
  std::string name;
  // May contain NUL bytes. Rows that need one use the s literal suffix, since a plain literal
  // converted to std::string would stop at the first NUL.
  std::string text;
  std::string host;
  int port;
  Kind kind;
  // Counted from 1, with comments, blank lines and skipped lines included; 0 goes with kUnknown.
  int line;
  // Filled only for kChanged and kOtherType, with the type on the reported line; empty for the
  // other verdicts.
  std::string recordedType;
};

// GoogleTest finds this overload when it prints a parameter. Showing just the name keeps the raw
// bytes of some texts out of the test output.
std::ostream& operator<<(std::ostream& out, const CheckCase& c) {
  return out << c.name;
}

class KnownHostsCheckTable : public testing::TestWithParam<CheckCase> {};

TEST_P(KnownHostsCheckTable, GivesVerdict) {
  const CheckCase& c = GetParam();
  KnownHostsVerdict verdict = CheckKnownHosts(c.text, c.host, c.port, kPresented);
  EXPECT_EQ(verdict.kind, c.kind);
  EXPECT_EQ(verdict.line, c.line);
  EXPECT_EQ(verdict.recordedType, c.recordedType);
}

const CheckCase kCheckCases[] = {
    {"Known", Ed("device.lan"), "device.lan", 22, Kind::kKnown, 1, ""},
    {"EmptyFileUnknown", "", "device.lan", 22, Kind::kUnknown, 0, ""},
    {"AnotherHostIgnored", OtherEd("other.lan") + Ecdsa("other.lan"), "device.lan", 22,
     Kind::kUnknown, 0, ""},
    {"AmongSeveralNames", Ed("other.lan,device.lan,10.0.0.1"), "device.lan", 22, Kind::kKnown, 1,
     ""},
    {"Port22EntryNotForOtherPort", Ed("device.lan"), "device.lan", 2222, Kind::kUnknown, 0, ""},
    {"PortEntryForItsPort", Ed("[device.lan]:2222"), "device.lan", 2222, Kind::kKnown, 1, ""},
    {"PortEntryNotForPort22", Ed("[device.lan]:2222"), "device.lan", 22, Kind::kUnknown, 0, ""},
    {"PortEntryNotForAnotherPort", OtherEd("[device.lan]:2222"), "device.lan", 2223, Kind::kUnknown,
     0, ""},
    {"Ipv6WithPort", Ed("[::1]:2222"), "::1", 2222, Kind::kKnown, 1, ""},
    {"StarWildcard", Ed("*.lan"), "device.lan", 22, Kind::kKnown, 1, ""},
    {"QuestionWildcard", Ed("devic?.lan"), "device.lan", 22, Kind::kKnown, 1, ""},
    {"QuestionNeedsOneCharacter", Ed("device.lan?"), "device.lan", 22, Kind::kUnknown, 0, ""},
    {"WildcardInsideBrackets", Ed("[127.0.0.*]:22*"), "127.0.0.1", 2222, Kind::kKnown, 1, ""},
    {"StarAloneMatchesAll", Ed("*"), "anything.example", 830, Kind::kKnown, 1, ""},
    {"NegationVetoesLine", OtherEd("*.lan,!device.lan"), "device.lan", 22, Kind::kUnknown, 0, ""},
    {"NegationFirstVetoesLine", OtherEd("!device.lan,*.lan"), "device.lan", 22, Kind::kUnknown, 0,
     ""},
    {"NegationOfOtherHost", Ed("!other.lan,*.lan"), "device.lan", 22, Kind::kKnown, 1, ""},
    {"NegationAloneAdmitsNothing", Ed("!other.lan"), "device.lan", 22, Kind::kUnknown, 0, ""},
    {"HashedRightPort", Ed(kHashedLoopback2222), "127.0.0.1", 2222, Kind::kKnown, 1, ""},
    {"HashedWrongPort", Ed(kHashedLoopback2222), "127.0.0.1", 2223, Kind::kUnknown, 0, ""},
    {"HashedChanged", OtherEd(kHashedLoopback2222), "127.0.0.1", 2222, Kind::kChanged, 1,
     "ssh-ed25519"},
    {"HashedShortSaltSkipped", Ed(kShortSaltLoopback2222), "127.0.0.1", 2222, Kind::kUnknown, 0,
     ""},
    {"HashedNotAPattern", Ed("|1|*"), "device.lan", 22, Kind::kUnknown, 0, ""},
    {"CrLfLine", "device.lan ssh-ed25519 " + kEd25519 + "\r\n", "device.lan", 22, Kind::kKnown, 1,
     ""},
    {"CrLfLastLine", "# keys\r\ndevice.lan ssh-ed25519 " + kEd25519 + "\r", "device.lan", 22,
     Kind::kKnown, 2, ""},
    {"TabsSeparate", "device.lan\tssh-ed25519 \t" + kEd25519 + "\n", "device.lan", 22, Kind::kKnown,
     1, ""},
    {"CommentFieldIgnored", "device.lan ssh-ed25519 " + kEd25519 + " admin@laptop 2024\n",
     "device.lan", 22, Kind::kKnown, 1, ""},
    {"RevokedBeforeGoodLine", "@revoked device.lan ssh-ed25519 " + kEd25519 + "\n" + Ed("*"),
     "device.lan", 22, Kind::kRevoked, 1, ""},
    {"RevokedAfterGoodLine", Ed("device.lan") + "@revoked * ssh-ed25519 " + kEd25519 + "\n",
     "device.lan", 22, Kind::kRevoked, 2, ""},
    {"RevokedForAnotherHost", "@revoked other.lan ssh-ed25519 " + kEd25519 + "\n" + Ed("*"),
     "device.lan", 22, Kind::kKnown, 2, ""},
    {"RevokedOtherKeyNeitherChangedNorKnown",
     "@revoked * ssh-ed25519 " + kOtherEd25519 + "\n" + Ecdsa("device.lan"), "device.lan", 22,
     Kind::kOtherType, 2, "ecdsa-sha2-nistp256"},
    {"ChangedFirstSameTypeLine",
     "# first\n" + OtherEd("other.lan") + Ecdsa("device.lan") + "\n" + OtherEd("device.lan") +
         OtherEd("*.lan"),
     "device.lan", 22, Kind::kChanged, 5, "ssh-ed25519"},
    {"KnownBeatsChanged", OtherEd("device.lan") + Ed("device.lan"), "device.lan", 22, Kind::kKnown,
     2, ""},
    {"OtherType", Ecdsa("device.lan"), "device.lan", 22, Kind::kOtherType, 1,
     "ecdsa-sha2-nistp256"},
    {"ChangedBeatsOtherType", Ecdsa("device.lan") + OtherEd("device.lan"), "device.lan", 22,
     Kind::kChanged, 2, "ssh-ed25519"},
    {"CertAuthorityNotAccepting", "@cert-authority * ssh-ed25519 " + kEd25519 + "\n", "device.lan",
     22, Kind::kUnknown, 0, ""},
    {"CertAuthorityNotChanged", "@cert-authority device.lan ssh-ed25519 " + kOtherEd25519 + "\n",
     "device.lan", 22, Kind::kUnknown, 0, ""},
    {"UnknownMarkerSkipped", "@trusted device.lan ssh-ed25519 " + kEd25519 + "\n", "device.lan", 22,
     Kind::kUnknown, 0, ""},
    {"JunkAroundGoodLine",
     "\x01\xfe\xff garbage\n" + "device.lan\0 ssh-ed25519 x\n"s + Ed("device.lan") +
         "\xff\xff\xff\xff\n",
     "device.lan", 22, Kind::kKnown, 3, ""},
    {"LineWithNulSkipped", "device.lan ssh-ed25519 " + kOtherEd25519 + " \0\n"s, "device.lan", 22,
     Kind::kUnknown, 0, ""},
    {"TooFewFieldsSkipped", "device.lan ssh-ed25519\n@revoked device.lan " + kEd25519 + "\n",
     "device.lan", 22, Kind::kUnknown, 0, ""},
    {"UndecodableKeySkipped", "device.lan ssh-ed25519 not*base64\n", "device.lan", 22,
     Kind::kUnknown, 0, ""},
    {"NonCanonicalBase64Skipped", Line("device.lan", "ecdsa-sha2-nistp256", kEcdsaNonCanonical),
     "device.lan", 22, Kind::kUnknown, 0, ""},
    {"BlobOfAnotherTypeSkipped", Line("device.lan", "ecdsa-sha2-nistp256", kEd25519), "device.lan",
     22, Kind::kUnknown, 0, ""},
    {"CommentsAndBlankLines",
     "# device.lan ssh-ed25519 " + kOtherEd25519 + "\n \t# device.lan ssh-ed25519 " +
         kOtherEd25519 + "\n\n \t\n" + Ed("device.lan"),
     "device.lan", 22, Kind::kKnown, 5, ""},
    {"HostCaseIgnored", Ed("Device.LAN"), "DEVICE.lan", 22, Kind::kKnown, 1, ""},
    {"PatternCaseIgnored", Ed("[*.LAN]:2222"), "Device.Lan", 2222, Kind::kKnown, 1, ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, KnownHostsCheckTable, testing::ValuesIn(kCheckCases),
                         [](const testing::TestParamInfo<CheckCase>& info) {
                           // Replaces the default numeric suffix, so names must be unique and use
                           // only letters, digits and underscores.
                           return info.param.name;
                         });

struct NameCase {
  std::string host;
  int port;
  std::string name;
};

class KnownHostsNameTable : public testing::TestWithParam<NameCase> {};

TEST_P(KnownHostsNameTable, Formats) {
  const NameCase& c = GetParam();
  EXPECT_EQ(KnownHostsName(c.host, c.port), c.name);
}

// Only port 22 leaves the name bare, even for an IPv6 address; any other port, 0 included, puts
// the host in brackets with the port after it. The host is lower-cased in both forms.
const NameCase kNameCases[] = {
    {"192.168.0.10", 22, "192.168.0.10"},
    {"192.168.0.10", 2222, "[192.168.0.10]:2222"},
    {"::1", 22, "::1"},
    {"fe80::1", 2222, "[fe80::1]:2222"},
    {"Router.Example.COM", 22, "router.example.com"},
    {"Router.Example.COM", 830, "[router.example.com]:830"},
    {"host", 0, "[host]:0"},
};

INSTANTIATE_TEST_SUITE_P(Cases, KnownHostsNameTable, testing::ValuesIn(kNameCases));

TEST(KnownHostsLine, WritesNameTypeAndKey) {
  EXPECT_EQ(KnownHostsLine("Router.Example", 2222, kPresented),
            "[router.example]:2222 ssh-ed25519 " + kEd25519 + "\n");
  EXPECT_EQ(KnownHostsLine("10.0.0.1", 22, HostKey{"ecdsa-sha2-nistp256", kEcdsa}),
            "10.0.0.1 ecdsa-sha2-nistp256 " + kEcdsa + "\n");
}

TEST(KnownHostsLine, IsFoundAgainByCheck) {
  std::string text = OtherEd("other.lan") + KnownHostsLine("fe80::1", 2222, kPresented);
  KnownHostsVerdict verdict = CheckKnownHosts(text, "FE80::1", 2222, kPresented);
  EXPECT_EQ(verdict.kind, Kind::kKnown);
  EXPECT_EQ(verdict.line, 2);
}

// Each test gets a fresh directory standing in for a home directory.
class KnownHostsFileTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = testing::TempDir() + "known_hosts_test.XXXXXX";
    // mkdtemp replaces the X characters in place, which is why it gets the string's writable
    // buffer and why pattern holds the real path afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    home_ = pattern;
  }
  // Removes symbolic links themselves, not their targets. The file with mode 0 goes as well, since
  // deleting depends on the directory's permissions.
  void TearDown() override { std::filesystem::remove_all(home_); }

  std::string Path(const std::string& relative) const { return home_ + "/" + relative; }

  // Replaces earlier contents, which lets a test reuse one path in a loop. The temporary stream
  // closes at the end of the statement, so the text is written out before the next call reads it.
  static void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  // Binary mode, like Write, so that carriage returns and line ends are compared byte for byte.
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static mode_t Mode(const std::string& path) {
    // Zeroed first, so a failed stat gives mode 0 and not stray memory. The check is an EXPECT
    // because ASSERT macros cannot be used in a function that returns a value.
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    // Drops the file type bits, leaving permissions that compare directly with values such as
    // 0600.
    return info.st_mode & 07777;
  }

  std::string home_;
};

// A missing file, a missing directory and a link to nothing all mean that no host has been
// recorded yet, which is a normal verdict and not an error.
TEST_F(KnownHostsFileTest, MissingPathsAreUnknown) {
  ASSERT_EQ(::symlink(Path("nowhere").c_str(), Path("dangling").c_str()), 0);
  for (const std::string& path :
       {Path("known_hosts"), Path("no-dir/known_hosts"), Path("dangling")}) {
    Result<KnownHostsVerdict> verdict = CheckKnownHostsFile(path, "device.lan", 22, kPresented);
    ASSERT_TRUE(verdict.ok()) << path << ": " << verdict.status().message();
    EXPECT_EQ(verdict.value().kind, Kind::kUnknown) << path;
    EXPECT_EQ(verdict.value().line, 0) << path;
  }
}

// Only absence counts as unknown. Anything else that stops the read must surface as an error, or a
// host with a recorded key would look new.
TEST_F(KnownHostsFileTest, DirectoryInPlaceOfFileIsError) {
  ASSERT_EQ(::mkdir(Path("known_hosts").c_str(), 0700), 0);
  Result<KnownHostsVerdict> verdict =
      CheckKnownHostsFile(Path("known_hosts"), "device.lan", 22, kPresented);
  ASSERT_FALSE(verdict.ok());
  EXPECT_EQ(verdict.status().message(),
            "cannot read known hosts file " + Path("known_hosts") + ": Is a directory");
}

TEST_F(KnownHostsFileTest, UnreadableFileIsError) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads any file";
  Write(Path("known_hosts"), Ed("device.lan"));
  ASSERT_EQ(::chmod(Path("known_hosts").c_str(), 0), 0);
  Result<KnownHostsVerdict> verdict =
      CheckKnownHostsFile(Path("known_hosts"), "device.lan", 22, kPresented);
  ASSERT_FALSE(verdict.ok());
  EXPECT_EQ(verdict.status().message(),
            "cannot read known hosts file " + Path("known_hosts") + ": Permission denied");
}

TEST_F(KnownHostsFileTest, ReadsFileContents) {
  Write(Path("known_hosts"), "# keys\r\n" + Ecdsa("other.lan") + OtherEd("[device.lan]:2222"));
  Result<KnownHostsVerdict> verdict =
      CheckKnownHostsFile(Path("known_hosts"), "device.lan", 2222, kPresented);
  ASSERT_TRUE(verdict.ok()) << verdict.status().message();
  EXPECT_EQ(verdict.value().kind, Kind::kChanged);
  EXPECT_EQ(verdict.value().line, 3);
  EXPECT_EQ(verdict.value().recordedType, "ssh-ed25519");
}

// Neither .ssh nor the file exists at first, so both must be created, open to their owner only.
TEST_F(KnownHostsFileTest, AppendCreatesPrivateDirectoryAndFile) {
  std::string path = Path(".ssh/known_hosts");
  ASSERT_TRUE(AppendKnownHost(path, Ed("device.lan")).ok());
  EXPECT_EQ(Mode(Path(".ssh")), 0700u);
  EXPECT_EQ(Mode(path), 0600u);
  EXPECT_EQ(Read(path), Ed("device.lan"));

  // The second append finds a file that already ends in a newline: the old line stays and no blank
  // line comes between.
  ASSERT_TRUE(AppendKnownHost(path, Ecdsa("[device.lan]:2222")).ok());
  EXPECT_EQ(Read(path), Ed("device.lan") + Ecdsa("[device.lan]:2222"));
}

TEST_F(KnownHostsFileTest, AppendKeepsExistingModes) {
  ASSERT_EQ(::mkdir(Path(".ssh").c_str(), 0755), 0);
  Write(Path(".ssh/known_hosts"), "");
  // Set explicitly because the mode of a file made by Write depends on the umask.
  ASSERT_EQ(::chmod(Path(".ssh/known_hosts").c_str(), 0644), 0);
  ASSERT_TRUE(AppendKnownHost(Path(".ssh/known_hosts"), Ed("device.lan")).ok());
  EXPECT_EQ(Mode(Path(".ssh")), 0755u);
  EXPECT_EQ(Mode(Path(".ssh/known_hosts")), 0644u);
  // An empty file has no last line to end, so no newline is put in front of the entry.
  EXPECT_EQ(Read(Path(".ssh/known_hosts")), Ed("device.lan"));
}

// Without the added newline, the new entry would run on from the last line and both would be lost.
// A lone CR does not end a line: "# last line\r" gains only the LF, which makes it a CR LF ending.
// A file that already ends in LF gets nothing extra.
TEST_F(KnownHostsFileTest, AppendEndsUnterminatedLastLineFirst) {
  struct Case {
    std::string before;
    std::string after;
  };
  const std::string added = Ed("device.lan");
  const Case cases[] = {
      {"other.lan ssh-ed25519 " + kOtherEd25519, OtherEd("other.lan") + added},
      {"# last line\r", "# last line\r\n" + added},
      {OtherEd("other.lan"), OtherEd("other.lan") + added},
  };
  for (const Case& c : cases) {
    Write(Path("known_hosts"), c.before);
    ASSERT_TRUE(AppendKnownHost(Path("known_hosts"), added).ok());
    EXPECT_EQ(Read(Path("known_hosts")), c.after) << c.before;
  }
}

TEST_F(KnownHostsFileTest, AppendFailureNamesPathAndCause) {
  // Only the last directory of the path is created. As a is missing too, making a/b fails, and the
  // message names that directory rather than the file.
  Status missingParents = AppendKnownHost(Path("a/b/known_hosts"), Ed("device.lan"));
  ASSERT_FALSE(missingParents.ok());
  EXPECT_EQ(missingParents.message(),
            "cannot create directory " + Path("a/b") + ": No such file or directory");

  // Here the parent exists, so the failure comes from the file step and the message names the
  // file's own path.
  ASSERT_EQ(::mkdir(Path("known_hosts").c_str(), 0700), 0);
  Status directory = AppendKnownHost(Path("known_hosts"), Ed("device.lan"));
  ASSERT_FALSE(directory.ok());
  EXPECT_EQ(directory.message(),
            "cannot write known hosts file " + Path("known_hosts") + ": Is a directory");
}

}  // namespace
}  // namespace ssh
