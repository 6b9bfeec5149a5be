/*
 * Checks ParseDotEnv, which turns .env text into key and value pairs, and LoadDotEnv, which puts
 * them into the process environment. The grammar and limit tests work on strings in memory, while
 * the file tests use a fixture that changes the working directory and clears their variables. Both
 * expect failure to be total: one bad line fails the parse and sets no variable. Directory and
 * environment belong to the whole process, so file tests cannot share one process in parallel.
 */
#include "config/dotenv.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace config {
namespace {

// The pairs are compared in order, and a repeated key keeps its first place but takes the later
// value: A=1, B=2, A=3 gives A=3, then B=2.
struct GrammarCase {
  const char* name;
  std::string text;
  EnvPairs want;
};

class DotEnvGrammar : public testing::TestWithParam<GrammarCase> {};

TEST_P(DotEnvGrammar, Parses) {
  Result<EnvPairs> got = ParseDotEnv(GetParam().text);
  ASSERT_TRUE(got.ok()) << got.status().message();
  EXPECT_EQ(got.value(), GetParam().want);
}

// The escape cases fix an order of steps. In double quotes \n gives a line feed, while \t merely
// loses its backslash and gives t. The text a\\nb also gives a line feed, as if the \n pair were
// replaced first and the leftover backslash dropped afterwards; a plain left-to-right scan would
// give a backslash and n.
const GrammarCase kGrammar[] = {
    {"plain", "A=1\nB=two\n", {{"A", "1"}, {"B", "two"}}},
    {"no_final_newline", "A=1", {{"A", "1"}}},
    {"crlf", "A=1\r\nB=2\r\n", {{"A", "1"}, {"B", "2"}}},
    {"only_one_cr_dropped", "A=1\r\r\n", {{"A", "1\r"}}},
    {"blank_and_comment_lines", "\n   \n\t\n# A=1\n   # B=2\nC=3\n", {{"C", "3"}}},
    {"export_prefix", "export UDM_SSH_ADDRESS=10.0.0.1\n", {{"UDM_SSH_ADDRESS", "10.0.0.1"}}},
    {"export_with_tab_and_spaces", "  export\t  K = v\n", {{"K", "v"}}},
    {"export_is_a_key", "export=1\n", {{"export", "1"}}},
    {"exporter_not_stripped", "exporter=1\n", {{"exporter", "1"}}},
    {"colon_separator", "UDM_SSH_ADDRESS: 10.0.0.1\n", {{"UDM_SSH_ADDRESS", "10.0.0.1"}}},
    {"colon_before_equals", "A:b=c\n", {{"A", "b=c"}}},
    {"equals_before_colon", "A=b:c\n", {{"A", "b:c"}}},
    {"value_trims_spaces_not_tabs", "A=  \tv\t  \n", {{"A", "\tv\t"}}},
    {"key_trims_whitespace", " \tA\t =1\n", {{"A", "1"}}},
    {"empty_value", "A=\n", {{"A", ""}}},
    {"one_char_value_unchanged", "A=$\nB='\n", {{"A", "$"}, {"B", "'"}}},
    {"single_quotes_literal", "A='x $B \\n # y'\n", {{"A", "x $B \\n # y"}}},
    {"double_quotes_keep_hash", "UDM_SSH_PASSWORD=\"pa#ss\"\n", {{"UDM_SSH_PASSWORD", "pa#ss"}}},
    {"unquoted_comment", "A=value # comment\n", {{"A", "value"}}},
    {"hash_without_blank_is_comment", "A=val#ue\n", {{"A", "val"}}},
    {"single_quoted_hash", "A='a#b' # c\n", {{"A", "a#b"}}},
    {"double_quote_escapes",
     R"(A="l1\nl2\rx\ty\\z\"q")"
     "\n",
     {{"A", "l1\nl2\rxty\\z\"q"}}},
    {"escaped_backslash_n",
     R"(A="a\\nb")"
     "\n",
     {{"A", "a\nb"}}},
    {"expand_earlier_lines",
     "A=1\nB=$A-${A}\nC=\"x$B\"\n",
     {{"A", "1"}, {"B", "1-1"}, {"C", "x1-1"}}},
    {"expand_unknown_is_empty", "B=[$NOPE]\n", {{"B", "[]"}}},
    {"expand_only_earlier", "B=$A\nA=1\n", {{"B", ""}, {"A", "1"}}},
    {"expand_not_from_single_quotes", "A=1\nB='$A'\n", {{"A", "1"}, {"B", "$A"}}},
    {"escaped_dollar_not_expanded",
     "A=1\nB=\\$A\nC=\"\\${A}\"\n",
     {{"A", "1"}, {"B", "$A"}, {"C", "${A}"}}},
    {"dollar_without_name_stays", "A=a$ b$-c ${}\n", {{"A", "a$ b$-c ${}"}}},
    {"lowercase_not_a_name", "a=1\nB=$a\n", {{"a", "1"}, {"B", "$a"}}},
    {"name_stops_at_lowercase", "A=1\nB=$Ax\n", {{"A", "1"}, {"B", "1x"}}},
    {"later_line_replaces", "A=1\nB=2\nA=3\nC=$A\n", {{"A", "3"}, {"B", "2"}, {"C", "3"}}},
    {"paren_form_swallowed", "A=1\nB=$(A)\n", {{"A", "1"}, {"B", "1)"}}},
    {"bare_key_kept", "SSH_ADDRESS=10.0.0.9\n", {{"SSH_ADDRESS", "10.0.0.9"}}},
    {"quoted_value_with_blanks", "A=\"  x  \"\n", {{"A", "  x  "}}},
    {"unbalanced_quote_value", "A=\"abc\n", {{"A", "\"abc"}}},
    {"line_at_limit", "A=" + std::string(65533, 'x') + "\n", {{"A", std::string(65533, 'x')}}},
    {"last_line_at_limit_without_line_feed",
     "B=1\nA=" + std::string(65533, 'x'),
     {{"B", "1"}, {"A", std::string(65533, 'x')}}},
    {"line_at_limit_with_carriage_return",
     "A=" + std::string(65532, 'x') + "\r\n",
     {{"A", std::string(65532, 'x')}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, DotEnvGrammar, testing::ValuesIn(kGrammar),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DotEnvGrammar, FailsWholeFile) {
  // A line may hold 65535 bytes, not counting its line feed: "A=" and 65533 characters pass in the
  // table, and one byte more fails here. The first text has valid lines around the bad one, so
  // skipping a line without a separator would fail this test.
  const std::string bad[] = {
      "A=1\nNOSEPARATOR\nB=2\n",
      "A=1\n" + std::string(65536, 'x') + "=1\n",
      "A=" + std::string(65534, 'x'),
      // The carriage return is part of the line the limit applies to.
      "A=" + std::string(65533, 'x') + "\r\n",
  };
  for (const std::string& text : bad) {
    EXPECT_FALSE(ParseDotEnv(text).ok()) << text.substr(0, 40);
  }
}

// Each line doubles A: nine doublings of 1 KiB substitute 1046528 bytes in
// all, within the limit; the tenth would add another MiB, and a longer chain
// would exhaust memory before it ended.
TEST(DotEnvGrammar, ExpansionIsBounded) {
  auto doublings = [](int n) {
    std::string text = "A=" + std::string(1024, 'x') + "\n";
    for (int i = 0; i < n; ++i) text += "A=$A${A}\n";
    return text;
  };
  Result<EnvPairs> nine = ParseDotEnv(doublings(9));
  ASSERT_TRUE(nine.ok());
  EXPECT_EQ(nine.value().at(0).second, std::string(512 * 1024, 'x'));
  EXPECT_FALSE(ParseDotEnv(doublings(10)).ok());
  // Sixty doublings would make 2^70 bytes, so the parse has to stop at the limit before building
  // the value.
  EXPECT_FALSE(ParseDotEnv(doublings(60)).ok());
}

// Substitutions may add exactly kMaxDotEnvExpansion bytes, not one more.
TEST(DotEnvGrammar, ExpansionLimitIsInclusive) {
  // The B lines replace one another, yet each substitution counts: the limit is on bytes inserted
  // over the whole text, not on the size of the result. The literal C line costs nothing until
  // D=$C inserts it.
  auto copies = [](std::size_t n, std::size_t extra) {
    std::string text = "A=" + std::string(1024, 'x') + "\n";
    for (std::size_t i = 0; i < n; ++i) text += "B=$A\n";
    text += "C=" + std::string(extra, 'y') + "\nD=$C\n";
    return text;
  };
  // The fill copies must stop exactly 1024 bytes below the limit, which needs a multiple of 1024.
  // D then adds 1024 to reach it, or 1025 to pass it.
  static_assert(kMaxDotEnvExpansion % 1024 == 0);
  const std::size_t fill = kMaxDotEnvExpansion / 1024 - 1;
  Result<EnvPairs> full = ParseDotEnv(copies(fill, 1024));
  ASSERT_TRUE(full.ok()) << full.status().message();
  EXPECT_EQ(full.value().back(),
            (std::pair<std::string, std::string>("D", std::string(1024, 'y'))));
  EXPECT_FALSE(ParseDotEnv(copies(fill, 1025)).ok());
}

// A scratch directory as working directory, restored afterwards.
class DotEnvFile : public testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    dir_ =
        std::filesystem::temp_directory_path() / ("lanscry_dotenv_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
    // A variable inherited from the caller would win over the file, so clearing them only in
    // TearDown would not do.
    for (const char* name : kNames) ::unsetenv(name);
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
    for (const char* name : kNames) ::unsetenv(name);
  }
  // The temporary stream closes at the end of the statement, so the text is written out before
  // LoadDotEnv opens the file.
  void Write(const std::string& text) { std::ofstream(".env", std::ios::binary) << text; }

  // A test that sets another variable must add it here, or the value leaks into later tests of the
  // same process.
  static constexpr const char* kNames[] = {"LANSCRY_T_A", "LANSCRY_T_B", "LANSCRY_T_C"};
  std::filesystem::path old_;
  std::filesystem::path dir_;
};

TEST_F(DotEnvFile, NeverOverridesExistingEvenEmpty) {
  ::setenv("LANSCRY_T_A", "", 1);
  ::setenv("LANSCRY_T_B", "env", 1);
  Write("LANSCRY_T_A=file\nLANSCRY_T_B=file\nLANSCRY_T_C=file\n");
  Result<std::vector<std::string>> set = LoadDotEnv(".env");
  ASSERT_TRUE(set.ok());
  // Only what the file really set counts as coming from it.
  EXPECT_EQ(set.value(), std::vector<std::string>{"LANSCRY_T_C"});
  EXPECT_STREQ(std::getenv("LANSCRY_T_A"), "");
  EXPECT_STREQ(std::getenv("LANSCRY_T_B"), "env");
  EXPECT_STREQ(std::getenv("LANSCRY_T_C"), "file");
}

// The valid line before the bad one must not take effect either, so the whole file has to be
// parsed before the first variable is set.
TEST_F(DotEnvFile, BadLineAppliesNothing) {
  Write("LANSCRY_T_A=1\noops\nLANSCRY_T_B=2\n");
  EXPECT_FALSE(LoadDotEnv(".env").ok());
  EXPECT_EQ(std::getenv("LANSCRY_T_A"), nullptr);
  EXPECT_EQ(std::getenv("LANSCRY_T_B"), nullptr);
}

TEST_F(DotEnvFile, MissingFileFails) {
  EXPECT_FALSE(LoadDotEnv(".env").ok());
}

// References see only earlier lines of the file. The brackets make the empty substitution visible.
TEST_F(DotEnvFile, ExpansionIgnoresProcessEnvironment) {
  ::setenv("LANSCRY_T_A", "env", 1);
  Write("LANSCRY_T_B=[$LANSCRY_T_A]\n");
  ASSERT_TRUE(LoadDotEnv(".env").ok());
  EXPECT_STREQ(std::getenv("LANSCRY_T_B"), "[]");
}

}  // namespace
}  // namespace config
