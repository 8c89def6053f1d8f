// The characters of a number as std::ostream writes it in its default
// format, made without the stream: at most six significant digits in
// general notation ("%.6g"), and a plain decimal int.
#pragma once

namespace numberformat {

// Enough for any result, "-2.22507e-308" and "-2147483648" included.
constexpr int maxLength = 16;

// Writes v at out as `std::ostream << v` writes it with the stream's
// default flags, precision 6 and the classic locale ("inf", "-inf", "nan"
// and "-nan" by the sign bit, "-0"); returns the end of the characters.
char* general6(double v, char* out);

// Writes v in decimal, with a '-' when negative; returns the end.
char* decimal(int v, char* out);

} // namespace numberformat
