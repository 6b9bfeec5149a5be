#include "cli/parse.h"

#include <gtest/gtest.h>

#include "cli/command.h"

namespace cli {
namespace {

// A command with a bool pair (-f, -d), a text flag (-o) and a persistent
// flag from its parent (--debug).
struct Fixture {
  Command root{"app", "root"};
  Command* child = nullptr;
  bool fixed = false, dynamic = false, debug = false;
  std::string output = "unset";

  Fixture() {
    root.AddFlag("debug", "", BoolValue(&debug), "debug", true);
    child = &root.AddChild(std::make_unique<Command>("clients", "clients"));
    child->AddFlag("fixed", "f", BoolValue(&fixed), "fixed");
    child->AddFlag("dynamic", "d", BoolValue(&dynamic), "dynamic");
    child->AddFlag("output", "o", StringValue(&output), "output");
  }
  Result<Args> Parse(const Args& args) { return ParseFlags(child->AllFlags(), args); }
};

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
  ASSERT_TRUE(parsed.ok()) << parsed.status().message();
  EXPECT_EQ(parsed.value(), c.positional);
  EXPECT_EQ(f.fixed, c.fixed);
  EXPECT_EQ(f.dynamic, c.dynamic);
  EXPECT_EQ(f.debug, c.debug);
  EXPECT_EQ(f.output, c.output);
}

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

TEST(ParseFlags, MarksChangedOnlyWhenGiven) {
  Fixture f;
  ASSERT_TRUE(f.Parse({"-o", ""}).ok());
  EXPECT_TRUE(f.child->FindFlag("output")->changed);
  EXPECT_FALSE(f.child->FindFlag("fixed")->changed);
}

}  // namespace
}  // namespace cli
