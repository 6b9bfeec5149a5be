/*
 * Checks the two texts a double can get, one for table cells and one for JSON. Both use the
 * shortest digits that read back as the same double, but they switch to exponent form at different
 * magnitudes, so each case gives one value to both functions. The functions append to the caller's
 * string and leave what it already holds.
 */
#include "render/number_format.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace render {
namespace {

struct NumberCase {
  double value;
  const char* cell;
  const char* json;
};

class NumberFormatTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberFormatTest, CellAndJsonText) {
  std::string cell;
  AppendCellNumber(cell, GetParam().value);
  EXPECT_EQ(cell, GetParam().cell);
  std::string json;
  AppendJsonNumber(json, GetParam().value);
  EXPECT_EQ(json, GetParam().json);
}

// Cells leave the plain form at 1e6 and below 1e-4, JSON at 1e21 and below 1e-6: 1000000 is 1e+06
// in a cell but 1000000 in JSON. Cell exponents have at least two digits, so 1e-7 becomes 1e-07
// there and 1e-7 in JSON. No name function is given, so the tests are named by position and a case
// inserted in the middle renames those after it.
INSTANTIATE_TEST_SUITE_P(
    Values, NumberFormatTest,
    ::testing::Values(
        NumberCase{0, "0", "0"}, NumberCase{-0.0, "-0", "-0"}, NumberCase{2.5, "2.5", "2.5"},
        NumberCase{-2.5, "-2.5", "-2.5"}, NumberCase{0.25, "0.25", "0.25"},
        NumberCase{3.0, "3", "3"}, NumberCase{1500, "1500", "1500"},
        NumberCase{123456, "123456", "123456"}, NumberCase{123456.7, "123456.7", "123456.7"},
        NumberCase{999999, "999999", "999999"}, NumberCase{-999999, "-999999", "-999999"},
        NumberCase{999999.5, "999999.5", "999999.5"}, NumberCase{1000000, "1e+06", "1000000"},
        NumberCase{-1000000, "-1e+06", "-1000000"}, NumberCase{1e15, "1e+15", "1000000000000000"},
        NumberCase{9007199254740991, "9.007199254740991e+15", "9007199254740991"},
        NumberCase{-9007199254740991, "-9.007199254740991e+15", "-9007199254740991"},
        NumberCase{4503599627370495.5, "4.5035996273704955e+15", "4503599627370495.5"},
        NumberCase{1234567, "1.234567e+06", "1234567"},
        NumberCase{-1234567, "-1.234567e+06", "-1234567"},
        NumberCase{1700000000, "1.7e+09", "1700000000"}, NumberCase{0.0001, "0.0001", "0.0001"},
        NumberCase{0.00012, "0.00012", "0.00012"}, NumberCase{0.00001, "1e-05", "0.00001"},
        NumberCase{0.000001, "1e-06", "0.000001"}, NumberCase{0.0000001, "1e-07", "1e-7"},
        NumberCase{1.5e-7, "1.5e-07", "1.5e-7"}, NumberCase{-1e-7, "-1e-07", "-1e-7"},
        NumberCase{9.99e-7, "9.99e-07", "9.99e-7"},
        NumberCase{0.1 + 0.2, "0.30000000000000004", "0.30000000000000004"},
        NumberCase{9007199254740992, "9.007199254740992e+15", "9007199254740992"},
        NumberCase{9223372036854775807.0, "9.223372036854776e+18", "9223372036854776000"},
        NumberCase{1e20, "1e+20", "100000000000000000000"}, NumberCase{1e21, "1e+21", "1e+21"},
        NumberCase{1e100, "1e+100", "1e+100"}, NumberCase{5e-324, "5e-324", "5e-324"},
        NumberCase{1.7976931348623157e308, "1.7976931348623157e+308", "1.7976931348623157e+308"}));

// JSON has no literal for NaN or infinity, so null takes their place, while cells spell them out.
TEST(NumberFormat, ValuesWithoutJsonForm) {
  std::string json;
  AppendJsonNumber(json, std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(json, "null");
  std::string cell;
  AppendCellNumber(cell, -std::numeric_limits<double>::infinity());
  EXPECT_EQ(cell, "-Inf");
}

TEST(NumberFormat, AppendsAfterExistingText) {
  // Text already present shows that the function adds to the string instead of replacing it.
  std::string out = "x=";
  AppendCellNumber(out, 1e6);
  EXPECT_EQ(out, "x=1e+06");
}

}  // namespace
}  // namespace render
