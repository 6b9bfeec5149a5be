/*
 * Runs argument lists through ParseFlags against a small two-level command tree and checks what
 * lands in the bound variables, which words are left over and what each failure says. Most tests
 * are tables: a struct holds the input and the expected outcome, a TEST_P body builds a new
 * Fixture and parses once, and the INSTANTIATE lists supply the rows. Parsing writes straight into
 * the Fixture's fields, so every parse needs its own Fixture or values from an earlier one would
 * leak into the checks. The last tests cover what remains set after a failure and the changed
 * mark.
 */
#include "cli/parse.h"

#include <gtest/gtest.h>

#include "cli/command.h"
#include "cli/enum_option.h"

namespace cli {
namespace {

// The order has to match the name groups given to EnumOption in Fixture: the fourth group, "md"
// and "markdown", yields the fourth value, Markdown.
enum class RenderMode : unsigned { Table, Csv, Html, Markdown };

// A command with a bool pair (-f, -d), a text flag (-o), an enumerated flag
// (-r, with the names of the program's render modes) and a persistent flag
// from its parent (--debug).
struct Fixture {
  // The flags added in the constructor keep the addresses of the fields below, and child points
  // into this tree. A Fixture therefore has to stay where it was built while it is in use.
  Command root{"app", "root"};
  Command* child = nullptr;
  bool fixed = false, dynamic = false, debug = false;
  // Starts as a non-empty word so that a flag never given ("unset") can be told from one given an
  // empty value, as in "-o=".
  std::string output = "unset";
  RenderMode render = RenderMode::Table;

  Fixture() {
    // The final true makes the flag persistent, which is how "--debug" is accepted when child's
    // flags are parsed. The empty shorthand is why error messages name it "--debug" alone, where
    // others read "-f, --fixed".
    root.AddFlag("debug", "", BoolValue(&debug), "debug", true);
    child = &root.AddChild(std::make_unique<Command>("clients", "clients"));
    child->AddFlag("fixed", "f", BoolValue(&fixed), "fixed");
    child->AddFlag("dynamic", "d", BoolValue(&dynamic), "dynamic");
    child->AddFlag("output", "o", StringValue(&output), "output");
    // Each inner list is one value with all its spellings, so "md" and "markdown" both store
    // RenderMode::Markdown.
    child->AddFlag(
        "render", "r",
        std::make_unique<EnumOption<RenderMode>>(
            &render, "string", EnumNames{{"table"}, {"csv"}, {"html"}, {"md", "markdown"}}),
        "render");
  }
  // AllFlags brings in the parent's persistent flag along with the child's own. The returned Args
  // hold just the positional words; flag values are read from the fields.
  Result<Args> Parse(const Args& args) { return ParseFlags(child->AllFlags(), args); }
};

// Each row states the outcome for every field checked, including those its arguments do not touch,
// so a flag that sets a neighbour by mistake is caught too.
struct ParseCase {
  Args args;
  bool fixed, dynamic, debug;
  std::string output;
  Args positional;
};

class ParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, SetsFlagsAndKeepsPositionals) {
  const ParseCase& c = GetParam();
  Fixture f;
  Result<Args> parsed = f.Parse(c.args);
  // Has to stop the test here, since value() is meaningful only after a successful parse.
  ASSERT_TRUE(parsed.ok()) << parsed.status().message();
  EXPECT_EQ(parsed.value(), c.positional);
  EXPECT_EQ(f.fixed, c.fixed);
  EXPECT_EQ(f.dynamic, c.dynamic);
  EXPECT_EQ(f.debug, c.debug);
  EXPECT_EQ(f.output, c.output);
}

// A bool flag takes a value only after "=", so "--debug false" sets debug and leaves "false" as a
// positional. A text flag takes the next argument even if it looks like a flag: "--output --debug"
// stores "--debug" and debug stays false. Only the first "=" separates, so "--output=a=b" stores
// "a=b". A lone "-" and an empty word are positionals, "--" is dropped and ends flag parsing, and
// a single-hyphen word starting with "test." is skipped whole.
INSTANTIATE_TEST_SUITE_P(
    Grammar, ParseTest,
    testing::Values(
        ParseCase{{"-fd"}, true, true, false, "unset", {}},
        ParseCase{{"--fixed", "a", "", "-", "b"}, true, false, false, "unset", {"a", "", "-", "b"}},
        ParseCase{{"--fixed=false"}, false, false, false, "unset", {}},
        ParseCase{{"--fixed=T", "--dynamic=0"}, true, false, false, "unset", {}},
        ParseCase{{"--debug=false"}, false, false, false, "unset", {}},
        ParseCase{{"--debug", "false"}, false, false, true, "unset", {"false"}},
        ParseCase{{"-o=path"}, false, false, false, "path", {}},
        ParseCase{{"-opath"}, false, false, false, "path", {}},
        ParseCase{{"-o", "path"}, false, false, false, "path", {}},
        ParseCase{{"-o="}, false, false, false, "", {}},
        ParseCase{{"-fo", "path"}, true, false, false, "path", {}},
        ParseCase{{"-fopath"}, true, false, false, "path", {}},
        ParseCase{{"--output", "--debug"}, false, false, false, "--debug", {}},
        ParseCase{{"--output=a=b"}, false, false, false, "a=b", {}},
        ParseCase{{"-o", "first", "-o", "second"}, false, false, false, "second", {}},
        ParseCase{{"x", "--", "-f", "--nope"}, false, false, false, "unset", {"x", "-f", "--nope"}},
        ParseCase{{"-test.v", "-test.run=x"}, false, false, false, "unset", {}},
        ParseCase{{"-f=false", "-d=1"}, false, true, false, "unset", {}}));

// Groups of shorthand letters: bool letters take no value, the first letter
// that needs one takes the rest of the group, or the next argument whatever
// it looks like.
INSTANTIATE_TEST_SUITE_P(
    ShortGroups, ParseTest,
    testing::Values(
        ParseCase{{"-fdo", "path"}, true, true, false, "path", {}},
        ParseCase{{"-dfopath"}, true, true, false, "path", {}},
        ParseCase{{"-ffff"}, true, false, false, "unset", {}},
        ParseCase{{"-of"}, false, false, false, "f", {}},
        ParseCase{{"-o-f"}, false, false, false, "-f", {}},
        ParseCase{{"-o", "-f"}, false, false, false, "-f", {}},
        ParseCase{{"-o", "--"}, false, false, false, "--", {}},
        ParseCase{{"-fo="}, true, false, false, "", {}},
        ParseCase{{"-fo=a=b"}, true, false, false, "a=b", {}},
        ParseCase{{"-fo==b"}, true, false, false, "=b", {}},
        ParseCase{{"-d=true", "-f"}, true, true, false, "unset", {}},
        ParseCase{{"-df=0"}, false, true, false, "unset", {}},
        // Only "test." right after the hyphen is skipped.
        ParseCase{{"-otest.x"}, false, false, false, "test.x", {}},
        ParseCase{{"--fixed", "--fixed=false"}, false, false, false, "unset", {}},
        ParseCase{{"a", "-f", "-", "--", "--"}, true, false, false, "unset", {"a", "-", "--"}}));

// The message is compared in full, so changing the wording in the parser means changing these
// rows.
struct ErrorCase {
  Args args;
  std::string message;
};

class ParseErrorTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(ParseErrorTest, FailsWithMessage) {
  Fixture f;
  Result<Args> parsed = f.Parse(GetParam().args);
  ASSERT_FALSE(parsed.ok());
  EXPECT_EQ(parsed.status().message(), GetParam().message);
}

// An unknown long flag is named without its value: "--nope=1" reports "--nope". Shorthand errors
// give both the letter and the group as typed. An empty value after "=" counts as given, so
// "--debug=" fails in the bool parser and not as a missing argument.
INSTANTIATE_TEST_SUITE_P(
    Messages, ParseErrorTest,
    testing::Values(ErrorCase{{"---x"}, "bad flag syntax: ---x"},
                    ErrorCase{{"--=x"}, "bad flag syntax: --=x"},
                    ErrorCase{{"--nope"}, "unknown flag: --nope"},
                    ErrorCase{{"--nope=1"}, "unknown flag: --nope"},
                    ErrorCase{{"-x"}, "unknown shorthand flag: 'x' in -x"},
                    ErrorCase{{"-fx"}, "unknown shorthand flag: 'x' in -fx"},
                    ErrorCase{{"-o"}, "flag needs an argument: 'o' in -o"},
                    ErrorCase{{"-fo"}, "flag needs an argument: 'o' in -fo"},
                    ErrorCase{{"--output"}, "flag needs an argument: --output"},
                    ErrorCase{{"--fixed=yes"},
                              "invalid argument \"yes\" for \"-f, --fixed\" flag: "
                              "ParseBool: parsing \"yes\": invalid syntax"},
                    ErrorCase{{"--debug="},
                              "invalid argument \"\" for \"--debug\" flag: "
                              "ParseBool: parsing \"\": invalid syntax"}));

// The names are listed alphabetically, not in enum order, and the spellings of one value are
// joined by a slash. Shared by every refusal of a --render value.
const char kModes[] = "must be 'csv', 'html', 'md'/'markdown', 'table'";

INSTANTIATE_TEST_SUITE_P(
    Edges, ParseErrorTest,
    testing::Values(
        // An unknown letter anywhere in a group names it and the whole group.
        ErrorCase{{"-fxd"}, "unknown shorthand flag: 'x' in -fxd"},
        ErrorCase{{"-fdx"}, "unknown shorthand flag: 'x' in -fdx"},
        ErrorCase{{"-F"}, "unknown shorthand flag: 'F' in -F"},
        ErrorCase{{"-="}, "unknown shorthand flag: '=' in -="},
        ErrorCase{{"-f-"}, "unknown shorthand flag: '-' in -f-"},
        ErrorCase{{"-\t"}, "unknown shorthand flag: '\\t' in -\t"},
        ErrorCase{{"-f'"}, "unknown shorthand flag: '\\'' in -f'"},
        ErrorCase{{"--Fixed"}, "unknown flag: --Fixed"},
        ErrorCase{{"--test.v"}, "unknown flag: --test.v"},
        ErrorCase{{"---"}, "bad flag syntax: ---"}, ErrorCase{{"--="}, "bad flag syntax: --="},
        // A value missing at the end of the line.
        ErrorCase{{"-ffo"}, "flag needs an argument: 'o' in -ffo"},
        ErrorCase{{"-fr"}, "flag needs an argument: 'r' in -fr"},
        ErrorCase{{"-o", "x", "--output"}, "flag needs an argument: --output"},
        ErrorCase{{"--render"}, "flag needs an argument: --render"},
        // Values that do not parse, quoted as typed.
        ErrorCase{{"-d=maybe"},
                  "invalid argument \"maybe\" for \"-d, --dynamic\" flag: "
                  "ParseBool: parsing \"maybe\": invalid syntax"},
        ErrorCase{{"-fd="},
                  "invalid argument \"\" for \"-d, --dynamic\" flag: "
                  "ParseBool: parsing \"\": invalid syntax"},
        ErrorCase{{"--fixed=a\"b"},
                  "invalid argument \"a\\\"b\" for \"-f, --fixed\" flag: "
                  "ParseBool: parsing \"a\\\"b\": invalid syntax"},
        ErrorCase{{"--render=nope"},
                  std::string("invalid argument \"nope\" for \"-r, --render\" flag: ") + kModes},
        ErrorCase{{"-r", "Nope"},
                  std::string("invalid argument \"Nope\" for \"-r, --render\" flag: ") + kModes},
        ErrorCase{{"-r="},
                  std::string("invalid argument \"\" for \"-r, --render\" flag: ") + kModes},
        ErrorCase{{"-rx"},
                  std::string("invalid argument \"x\" for \"-r, --render\" flag: ") + kModes},
        // The first mistake is the one reported.
        ErrorCase{{"--fixed=yes", "--nope"},
                  "invalid argument \"yes\" for \"-f, --fixed\" flag: "
                  "ParseBool: parsing \"yes\": invalid syntax"},
        ErrorCase{{"--nope", "--fixed=yes"}, "unknown flag: --nope"}));

// For a refused text, value is not a parse result: it only fixes the starting state, which is its
// opposite and has to survive. The row for "no" has value false, so fixed starts true and must
// still be true afterwards.
struct BoolCase {
  std::string text;
  bool accepted;
  bool value;
};

class BoolSpellings : public testing::TestWithParam<BoolCase> {};

TEST_P(BoolSpellings, LongAndShortForms) {
  const BoolCase& c = GetParam();
  // Both spellings must give the same message, because the error names the flag as "-f, --fixed"
  // however it was typed.
  for (const std::string& arg : {"--fixed=" + c.text, "-f=" + c.text}) {
    SCOPED_TRACE(arg);
    Fixture f;
    // Starting from the opposite makes an accepted value prove that it was written. With "0" the
    // field starts true and has to end false; starting from the default false would pass even if
    // nothing were stored.
    f.fixed = !c.value;
    Result<Args> parsed = f.Parse({arg});
    if (c.accepted) {
      ASSERT_TRUE(parsed.ok()) << parsed.status().message();
      EXPECT_EQ(f.fixed, c.value);
    } else {
      ASSERT_FALSE(parsed.ok());
      EXPECT_EQ(parsed.status().message(),
                "invalid argument \"" + c.text +
                    "\" for \"-f, --fixed\" flag: ParseBool: parsing \"" + c.text +
                    "\": invalid syntax");
      EXPECT_EQ(f.fixed, !c.value) << "a refused value leaves the flag as it was";
    }
  }
}

// Accepted words come in all lower case, all upper case or with a leading capital, so "tRUE"
// fails. Blanks are not trimmed and numbers are not evaluated, which is why "true " and "01" fail.
INSTANTIATE_TEST_SUITE_P(
    Texts, BoolSpellings,
    testing::Values(BoolCase{"1", true, true}, BoolCase{"t", true, true}, BoolCase{"T", true, true},
                    BoolCase{"TRUE", true, true}, BoolCase{"true", true, true},
                    BoolCase{"True", true, true}, BoolCase{"0", true, false},
                    BoolCase{"f", true, false}, BoolCase{"F", true, false},
                    BoolCase{"FALSE", true, false}, BoolCase{"false", true, false},
                    BoolCase{"False", true, false}, BoolCase{"tRUE", false, true},
                    BoolCase{"TRue", false, true}, BoolCase{"FALSe", false, false},
                    BoolCase{"yes", false, true}, BoolCase{"no", false, false},
                    BoolCase{"2", false, true}, BoolCase{"-1", false, true},
                    BoolCase{"01", false, true}, BoolCase{"truee", false, true},
                    BoolCase{"true ", false, true}, BoolCase{" 0", false, false}));

struct EnumCase {
  std::string text;
  RenderMode value;
};

class EnumNamesTest : public testing::TestWithParam<EnumCase> {};

TEST_P(EnumNamesTest, AnyNameInAnyCase) {
  const std::string& text = GetParam().text;
  // Covers the three ways to pass a value: after "=", joined to the letter as in "-rmd", and as
  // the next argument.
  for (const Args& args : {Args{"--render=" + text}, Args{"-r" + text}, Args{"-r", text}}) {
    SCOPED_TRACE(args.front());
    Fixture f;
    // No row expects Csv, so a parse that stored nothing would fail the check below. A new row for
    // "csv" would need another starting value.
    f.render = RenderMode::Csv;
    Result<Args> parsed = f.Parse(args);
    ASSERT_TRUE(parsed.ok()) << parsed.status().message();
    EXPECT_EQ(f.render, GetParam().value);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, EnumNamesTest,
    testing::Values(EnumCase{"table", RenderMode::Table}, EnumCase{"TABLE", RenderMode::Table},
                    EnumCase{"Html", RenderMode::Html}, EnumCase{"md", RenderMode::Markdown},
                    EnumCase{"MD", RenderMode::Markdown},
                    EnumCase{"markdown", RenderMode::Markdown},
                    EnumCase{"markDOWN", RenderMode::Markdown},
                    // The simple lower-case mapping of the Kelvin sign (U+212A) is k.
                    EnumCase{"MAR\u212ADOWN", RenderMode::Markdown}));

TEST(ParseFlags, NamesThatAreNearlyRightAreRefused) {
  // A name has to match whole: neither a prefix ("markdow", or "c" for csv) nor a longer word
  // counts, and blanks around it are kept.
  for (const char* text : {"markdow", "markdownx", "mdx", " md", "md ", "tables", "c"}) {
    Fixture f;
    f.render = RenderMode::Html;
    Result<Args> parsed = f.Parse({"-r", text});
    ASSERT_FALSE(parsed.ok()) << text;
    // The std::string in the middle is needed because two string literals cannot be joined with +.
    EXPECT_EQ(parsed.status().message(), "invalid argument " + std::string("\"") + text +
                                             "\" for \"-r, --render\" flag: " + kModes);
    // A refused value must leave the variable alone, as with bools.
    EXPECT_EQ(f.render, RenderMode::Html) << text;
  }
}

TEST(ParseFlags, FlagsBeforeTheMistakeKeepTheirValues) {
  Fixture f;
  // Arguments take effect one at a time, left to right. "-r md" is stored, then in "-fxd" the f is
  // set before x fails, so neither d nor the following "-o never" is reached.
  Result<Args> parsed = f.Parse({"-r", "md", "-fxd", "-o", "never"});
  ASSERT_FALSE(parsed.ok());
  EXPECT_EQ(f.render, RenderMode::Markdown);
  EXPECT_TRUE(f.fixed);
  EXPECT_FALSE(f.dynamic);
  EXPECT_EQ(f.output, "unset");
}

TEST(ParseFlags, MarksChangedOnlyWhenGiven) {
  Fixture f;
  // An empty string given as the argument is still a value, so output counts as changed. The mark
  // belongs to each flag separately, and fixed, which was not given, stays unmarked.
  ASSERT_TRUE(f.Parse({"-o", ""}).ok());
  EXPECT_TRUE(f.child->FindFlag("output")->changed);
  EXPECT_FALSE(f.child->FindFlag("fixed")->changed);
}

}  // namespace
}  // namespace cli
