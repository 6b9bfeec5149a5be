// Text forms of numbers (every number of a Document is a double): the cell
// text of tables and the number form of the JSON export. Both use the
// shortest decimal digits that read back as the same double.
#pragma once

#include <string>

namespace render {

// Appends the table cell text of value: positional when the decimal exponent
// is from -4 to 5, else exponent form with a sign and at least two exponent
// digits ("123456", "0.0001", "1e+06", "1.234567e+06", "1e-05").
void AppendCellNumber(std::string& out, double value);

// Appends the JSON text of value: plain for 0 and magnitudes from 1e-6 up to
// (not including) 1e21 ("9223372036854776000", "0.000001"), else exponent
// form without leading exponent zeros ("1e+21", "1.5e-7"). Negative zero is
// "-0". Values without a JSON form (NaN, infinities) are written as null.
void AppendJsonNumber(std::string& out, double value);

}  // namespace render
