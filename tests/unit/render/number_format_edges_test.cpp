// Both sides of every limit of the number forms: the exponents -4 and 6 of
// table cells, the magnitudes 1e-6 and 1e21 of JSON, and 2^53, up to which
// an integer's own digits are its shortest digits. Each limit is probed with
// the double next to it, so that a bound moved by one value fails.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "render/number_format.h"

namespace render {
namespace {

struct EdgeCase {
  const char* name;
  double value;
  const char* cell;
  const char* json;
};

class NumberLimits : public testing::TestWithParam<EdgeCase> {};

TEST_P(NumberLimits, CellAndJsonText) {
  const EdgeCase& c = GetParam();
  std::string cell;
  AppendCellNumber(cell, c.value);
  EXPECT_EQ(cell, c.cell);
  std::string json;
  AppendJsonNumber(json, c.value);
  EXPECT_EQ(json, c.json);
}

double Below(double value) {
  return std::nextafter(value, 0.0);
}

double Above(double value) {
  return std::nextafter(value, std::numeric_limits<double>::infinity());
}

constexpr double kTwoTo53 = 9007199254740992.0;

INSTANTIATE_TEST_SUITE_P(
    BothSides, NumberLimits,
    testing::Values(
        // Cells: positional up to a first digit worth 10^5, exponent form from 10^6.
        EdgeCase{"below_1e6", Below(1e6), "999999.9999999999", "999999.9999999999"},
        EdgeCase{"above_1e6", Above(1e6), "1.0000000000000001e+06", "1000000.0000000001"},
        EdgeCase{"last_integer_below_1e6", 999999, "999999", "999999"},
        EdgeCase{"negative_below_1e6", -Below(1e6), "-999999.9999999999", "-999999.9999999999"},
        // Cells: positional down to a first digit worth 10^-4, exponent form below.
        EdgeCase{"above_1e_minus_4", Above(1e-4), "0.00010000000000000002",
                 "0.00010000000000000002"},
        EdgeCase{"below_1e_minus_4", Below(1e-4), "9.999999999999999e-05",
                 "0.00009999999999999999"},
        EdgeCase{"first_digit_at_1e_minus_5", 9e-5, "9e-05", "0.00009"},
        // JSON: plain from 1e-6 on, exponent form below.
        EdgeCase{"at_1e_minus_6", 1e-6, "1e-06", "0.000001"},
        EdgeCase{"above_1e_minus_6", Above(1e-6), "1.0000000000000002e-06",
                 "0.0000010000000000000002"},
        EdgeCase{"below_1e_minus_6", Below(1e-6), "9.999999999999997e-07", "9.999999999999997e-7"},
        EdgeCase{"negative_at_1e_minus_6", -1e-6, "-1e-06", "-0.000001"},
        EdgeCase{"negative_below_1e_minus_6", -Below(1e-6), "-9.999999999999997e-07",
                 "-9.999999999999997e-7"},
        // JSON: plain below 1e21, exponent form from 1e21 on.
        EdgeCase{"below_1e21", Below(1e21), "9.999999999999999e+20", "999999999999999900000"},
        EdgeCase{"at_1e21", 1e21, "1e+21", "1e+21"},
        EdgeCase{"above_1e21", Above(1e21), "1.0000000000000001e+21", "1.0000000000000001e+21"},
        EdgeCase{"negative_below_1e21", -Below(1e21), "-9.999999999999999e+20",
                 "-999999999999999900000"},
        EdgeCase{"negative_at_1e21", -1e21, "-1e+21", "-1e+21"},
        // Past 2^53 an integer's shortest digits are not its own digits.
        EdgeCase{"negative_2_to_53", -kTwoTo53, "-9.007199254740992e+15", "-9007199254740992"},
        EdgeCase{"above_2_to_53", Above(kTwoTo53), "9.007199254740994e+15", "9007199254740994"},
        EdgeCase{"1e17_plus_16", 100000000000000016.0, "1.0000000000000002e+17",
                 "100000000000000020"},
        EdgeCase{"2_to_60", 1152921504606846976.0, "1.152921504606847e+18", "1152921504606847000"},
        // Exponents of two and three digits.
        EdgeCase{"exponent_99", 1e99, "1e+99", "1e+99"},
        EdgeCase{"exponent_minus_99", 1e-99, "1e-99", "1e-99"},
        EdgeCase{"exponent_minus_100", 1e-100, "1e-100", "1e-100"},
        // The smallest normal double, and the largest double below it.
        EdgeCase{"smallest_normal", std::numeric_limits<double>::min(), "2.2250738585072014e-308",
                 "2.2250738585072014e-308"},
        EdgeCase{"largest_subnormal", Below(std::numeric_limits<double>::min()),
                 "2.225073858507201e-308", "2.225073858507201e-308"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NumberLimits, ValuesWithoutADecimalForm) {
  const double infinity = std::numeric_limits<double>::infinity();
  std::string cells;
  for (double value : {infinity, -infinity, std::numeric_limits<double>::quiet_NaN()}) {
    AppendCellNumber(cells, value);
    cells += ' ';
  }
  EXPECT_EQ(cells, "+Inf -Inf NaN ");
  std::string json;
  for (double value : {infinity, -infinity}) {
    AppendJsonNumber(json, value);
    json += ' ';
  }
  EXPECT_EQ(json, "null null ");
}

}  // namespace
}  // namespace render
