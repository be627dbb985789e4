// Numbers to and from the texts of the views and edit fields, with the "C" conventions whatever
// the process locale is: "." is the decimal separator, there is no digit grouping. A Russian
// desktop types "," for the decimal separator; the readers take it as ".".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kvn {

// Leading white space, an optional sign, then decimal digits; reading stops at the first other
// character. No digits gives 0. A value beyond the 64-bit range gives the nearest end of it.
std::int64_t ParseDecimalInteger(std::string_view text);

// Leading white space, an optional sign, digits with an optional "." (or ",") and fraction, and an
// optional exponent; reading stops at the first other character. No number gives 0; "inf" and
// "nan" are not numbers. A value beyond the double range gives the largest finite double of its sign.
double ParseDecimalReal(std::string_view text);

// value with exactly `decimals` digits after ".", rounded as printf's "%.Nf" rounds.
std::string FormatFixed(double value, int decimals);

}  // namespace kvn
