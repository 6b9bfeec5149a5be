#include "render/number_format.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace render {
namespace {

// Shortest round-trip decimal digits d1 d2 ... dn of a finite double, read as
// 0.d1d2...dn times ten to the power (exponent + 1).
struct ShortestDigits {
  char digits[24];
  int count = 0;
  int exponent = 0;  // power of ten of the first digit
  bool negative = false;
};

ShortestDigits Decompose(double value) {
  char text[40];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
  // Scientific form: [-]d[.ddd]e(+|-)dd
  ShortestDigits out;
  const char* p = text;
  if (*p == '-') {
    out.negative = true;
    ++p;
  }
  for (; p < result.ptr && *p != 'e'; ++p) {
    if (*p != '.') out.digits[out.count++] = *p;
  }
  ++p;  // 'e'
  const bool negativeExponent = *p == '-';
  ++p;
  int exponent = 0;
  std::from_chars(p, result.ptr, exponent);
  out.exponent = negativeExponent ? -exponent : exponent;
  return out;
}

void AppendPositional(std::string& out, const ShortestDigits& d) {
  if (d.negative) out.push_back('-');
  if (d.exponent < 0) {
    out.append("0.");
    out.append(static_cast<std::size_t>(-d.exponent - 1), '0');
    out.append(d.digits, static_cast<std::size_t>(d.count));
    return;
  }
  const int integral = d.exponent + 1;
  if (d.count <= integral) {
    out.append(d.digits, static_cast<std::size_t>(d.count));
    out.append(static_cast<std::size_t>(integral - d.count), '0');
    return;
  }
  out.append(d.digits, static_cast<std::size_t>(integral));
  out.push_back('.');
  out.append(d.digits + integral, static_cast<std::size_t>(d.count - integral));
}

void AppendExponential(std::string& out, const ShortestDigits& d, int minExponentDigits) {
  if (d.negative) out.push_back('-');
  out.push_back(d.digits[0]);
  if (d.count > 1) {
    out.push_back('.');
    out.append(d.digits + 1, static_cast<std::size_t>(d.count - 1));
  }
  out.push_back('e');
  out.push_back(d.exponent < 0 ? '-' : '+');
  char digits[8];
  const auto result = std::to_chars(digits, digits + sizeof digits, std::abs(d.exponent));
  const auto length = static_cast<int>(result.ptr - digits);
  if (length < minExponentDigits)
    out.append(static_cast<std::size_t>(minExponentDigits - length), '0');
  out.append(digits, result.ptr);
}

// Appends value when it is an integer of magnitude below limit (at most
// 2^53, where every integer has a double of its own, so that its shortest
// round-trip digits are its own digits), and says whether it did. Most
// stored numbers are counters and times: this skips the round trip through
// the scientific form for them.
bool AppendInteger(std::string& out, double value, double limit) {
  if (!(std::fabs(value) < limit)) return false;  // NaN too
  const auto integer = static_cast<std::int64_t>(value);
  if (static_cast<double>(integer) != value) return false;
  if (integer == 0 && std::signbit(value)) {
    out.append("-0");
    return true;
  }
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, integer);
  out.append(digits, result.ptr);
  return true;
}

constexpr double kTwoTo53 = 9007199254740992.0;

}  // namespace

void AppendCellNumber(std::string& out, double value) {
  // Below 1e6 an integer is written positionally.
  if (AppendInteger(out, value, 1e6)) return;
  if (std::isnan(value)) {
    out.append("NaN");
    return;
  }
  if (std::isinf(value)) {
    out.append(value > 0 ? "+Inf" : "-Inf");
    return;
  }
  const ShortestDigits d = Decompose(value);
  if (d.exponent < -4 || d.exponent >= 6) {
    AppendExponential(out, d, 2);
  } else {
    AppendPositional(out, d);
  }
}

void AppendJsonNumber(std::string& out, double value) {
  if (AppendInteger(out, value, kTwoTo53)) return;
  if (!std::isfinite(value)) {
    out.append("null");
    return;
  }
  const ShortestDigits d = Decompose(value);
  const double magnitude = std::fabs(value);
  if (magnitude == 0 || (magnitude >= 1e-6 && magnitude < 1e21)) {
    AppendPositional(out, d);
  } else {
    AppendExponential(out, d, 1);
  }
}

}  // namespace render
