/*
 * Checks how many terminal columns a text takes, how it is upper-cased, and whether the
 * environment switches East Asian widths on. Each check is a parameterized suite: a struct holds
 * one row, the test body runs once per row, and the table at the suite's instantiation lists the
 * inputs. The environment suite changes variables of the whole process, so it goes through guards
 * that put the former values back when a row ends.
 */
#include "render/width.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace render {
namespace {

struct WidthCase {
  const char* name;
  // A std::string, not a C string, so that the Controls row can carry a NUL byte in the middle.
  std::string text;
  std::size_t narrow;     // East Asian mode off
  std::size_t eastAsian;  // East Asian mode on
};

class DisplayWidthTest : public ::testing::TestWithParam<WidthCase> {};

TEST_P(DisplayWidthTest, Width) {
  EXPECT_EQ(DisplayWidth(GetParam().text, false), GetParam().narrow);
  EXPECT_EQ(DisplayWidth(GetParam().text, true), GetParam().eastAsian);
}

// The escape sequences in "\x1b[106;30mab\x1b[0m" take no columns, which leaves 2 for "ab". In
// "\x1bXY" only the ESC byte counts as zero, so X and Y still give 2. In "a\xff\xc3" the stray
// byte and the unfinished lead byte take one column each, 3 with the "a".
INSTANTIATE_TEST_SUITE_P(
    Texts, DisplayWidthTest,
    ::testing::Values(
        WidthCase{"Empty", "", 0, 0}, WidthCase{"Ascii", "abc def", 7, 7},
        WidthCase{"EscapeSequences", "\x1b[106;30mab\x1b[0m", 2, 2},
        WidthCase{"EscapeWithoutM", "\x1bXY", 2, 2},
        WidthCase{"Controls", std::string("\t\n\0\x1f\x7f", 5), 0, 0},
        WidthCase{"C1Controls", "\u0080\u0085\u009f", 0, 0},
        WidthCase{"SoftHyphen", "a\u00adb", 2, 2}, WidthCase{"Combining", "e\u0301", 1, 1},
        WidthCase{"PrecomposedIsAmbiguous", "\u00e9", 1, 2},
        WidthCase{"ZeroWidthSpace", "a\u200bb", 2, 2}, WidthCase{"Cjk", "\u4e2d\u6587", 4, 4},
        WidthCase{"Fullwidth", "\uff21", 2, 2}, WidthCase{"Emoji", "\U0001F600", 2, 2},
        WidthCase{"AmbiguousPlusMinus", "\u00b1", 1, 2},
        WidthCase{"AmbiguousBoxDrawing", "\u2500", 1, 2},
        WidthCase{"AmbiguousPrivateUse", "\ue000", 1, 2},
        WidthCase{"AmbiguousPlane15", "\U000F0000", 1, 2},
        WidthCase{"AmbiguousCombiningStaysZero", "\u0300", 0, 0},
        WidthCase{"NotAmbiguous", "\u00a2", 1, 1}, WidthCase{"InvalidBytes", "a\xff\xc3", 3, 3}),
    [](const auto& info) { return std::string(info.param.name); });

struct UpperCase {
  std::string text;
  std::string upper;
};

class UpperCaseTest : public ::testing::TestWithParam<UpperCase> {};

TEST_P(UpperCaseTest, SimpleMapping) {
  std::string out;
  // The function appends, so out starts empty and the comparison sees nothing but its result.
  AppendUpperCase(out, GetParam().text);
  EXPECT_EQ(out, GetParam().upper);
}

INSTANTIATE_TEST_SUITE_P(Texts, UpperCaseTest,
                         ::testing::Values(UpperCase{"fixed_ip", "FIXED_IP"},
                                           UpperCase{"\u00e9t\u00e9", "\u00c9T\u00c9"},
                                           // No simple upper-case form: stays as it is.
                                           UpperCase{"stra\u00dfe", "STRA\u00dfE"},
                                           UpperCase{"\u01c6", "\u01c4"},
                                           UpperCase{"\u4e2d", "\u4e2d"},
                                           UpperCase{"\x1b[1mab\x1b[0m", "\x1b[1mAB\x1b[0m"},
                                           UpperCase{"a\xff", "A\xff"}));

// Sets or clears environment variables for one test and restores them after.
class ScopedEnv {
 public:
  // The old value is copied into a std::string before setenv runs, because the pointer from getenv
  // may not survive the change. A null value clears the variable, while "" sets it to an empty
  // text.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    // An empty optional means the variable did not exist before, so it is removed again, not left
    // behind as an empty one.
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive the guard; the test passes string literals.
  const char* name_;
  std::optional<std::string> old_;
};

struct EnvCase {
  const char* name;
  const char* forced;
  const char* lcAll;
  const char* lcCtype;
  const char* lang;
  bool expected;
};

class EastAsianEnvTest : public ::testing::TestWithParam<EnvCase> {};

TEST_P(EastAsianEnvTest, Decision) {
  const EnvCase& c = GetParam();
  // All four variables are set or cleared for each row, so the settings of the machine that runs
  // the test cannot change the outcome.
  ScopedEnv forced("LANSCRY_EAST_ASIAN_WIDTH", c.forced);
  ScopedEnv lcAll("LC_ALL", c.lcAll);
  ScopedEnv lcCtype("LC_CTYPE", c.lcCtype);
  ScopedEnv lang("LANG", c.lang);
  EXPECT_EQ(EastAsianModeFromEnvironment(), c.expected);
}

// The forced value decides first, then LC_ALL, LC_CTYPE and LANG, and an empty value is passed
// over. In CtypeChinese the empty LC_ALL gives way to zh_CN, which beats en_US in LANG; in
// LcAllWins the "C" is not empty, so ja_JP is never reached.
INSTANTIATE_TEST_SUITE_P(
    Environments, EastAsianEnvTest,
    ::testing::Values(EnvCase{"ForcedOn", "1", nullptr, nullptr, "en_US.UTF-8", true},
                      EnvCase{"ForcedOffOverridesLocale", "0", "ja_JP.UTF-8", nullptr, nullptr,
                              false},
                      EnvCase{"OtherValueIsOff", "yes", nullptr, nullptr, "ja_JP", false},
                      EnvCase{"EmptyFallsBackToLocale", "", "ja_JP.UTF-8", nullptr, nullptr, true},
                      EnvCase{"CtypeChinese", nullptr, "", "zh_CN.UTF-8", "en_US", true},
                      EnvCase{"LangKorean", nullptr, nullptr, nullptr, "ko_KR.UTF-8", true},
                      EnvCase{"LangEnglish", nullptr, nullptr, nullptr, "en_US.UTF-8", false},
                      EnvCase{"LcAllWins", nullptr, "C", nullptr, "ja_JP.UTF-8", false},
                      EnvCase{"NothingSet", nullptr, nullptr, nullptr, nullptr, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace render
