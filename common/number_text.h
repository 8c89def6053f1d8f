// Numbers to characters and back, as the console writes and reads them:
// a double to the six significant digits of the standard stream's default
// format, and the digits of a decimal number to the nearest float or double.
//
// Two ways do each conversion: the library's <charconv> (std::to_chars,
// std::from_chars), and the C library's snprintf("%.6g"), strtod and strtof,
// which define the stream's formatting and are all a build has where
// <charconv> lacks floating point (Emscripten's libc++). The console takes
// <charconv> where __cpp_lib_to_chars says it is complete, unless the build
// asks for the C library (-DCALC_CONSOLE_C_LIBRARY=ON); the tests prove both.
// The program never calls setlocale, so the C library's decimal point is the
// "C" locale's '.'.
#pragma once

#include <cstdint>
#include <version>

namespace numbertext {

#if defined(__cpp_lib_to_chars) && !defined(CALC_CONSOLE_C_LIBRARY)
#define NUMBERTEXT_CHARCONV 1
#endif

// The room the writers need at out: more than any number's characters
// ("-2.22507e-308", "-2147483648"), since they write in blocks of eight
// bytes and may leave bytes of no meaning after the end they return.
constexpr int maxLength = 16;

// Writes v as `std::ostream << v` writes it in the default format (at most
// six significant digits, "%.6g"), except that every not-a-number is "nan",
// whatever its sign bit; returns the end of the characters.
char* general6(double v, char* out);
// The same by snprintf alone.
char* general6ByCLibrary(double v, char* out);

// Writes v in decimal, with a '-' when negative; returns the end.
char* decimal(int v, char* out);

// A decimal number as the console's reader takes it, in the same room
// whatever its length: the value 0.D x 10^exponent, D the digits, with the
// sign. Only the first maxDigits significant digits are kept: more than the
// 767 that can decide how a double rounds, so the digits after them need
// only be remembered as `dropped` (some non-zero digit followed).
struct Decimal {
    static constexpr int maxDigits = 800;
    // Beyond this either way every value overflows or is 0.
    static constexpr long long largestExponent = 100000;

    bool negative = false;
    int count = 0;               // significant digits kept; 0 for a zero
    char digits[maxDigits];      // '1' to '9' first, then '0' to '9'
    bool dropped = false;
    long long exponent = 0;
    std::uint64_t leading = 0;   // the value of the first 19 digits kept
};

// The float or double nearest to the number, ties to even; false, leaving v
// alone, when the number lies beyond the type's largest value (a float's is
// about 3.40282e38, a double's 1.79769e308). Numbers too small for the type
// give the nearest subnormal or a zero of their sign.
bool toValue(const Decimal& d, float& v);
bool toValue(const Decimal& d, double& v);
// The same by strtof and strtod alone.
bool toValueByCLibrary(const Decimal& d, float& v);
bool toValueByCLibrary(const Decimal& d, double& v);

// The number digits x 10^scale, with its sign, when both factors are exact
// in the type (digits up to 2^24 and powers of ten up to 10^10 for a float,
// 2^53 and 10^22 for a double): then the one rounding of their product or
// quotient is the correctly rounded value. False, leaving v alone, for any
// other number. Nearly every number typed at a dialog goes this way, many
// times faster than std::from_chars, which shows in a whole run of Linear
// Eqn at 100 equations (bench/choices.md has the figures and the commands
// that make them).
template <typename T>
inline bool exactValue(bool negative, std::uint64_t digits, long long scale, T& v)
{
    constexpr bool single = sizeof(T) == sizeof(float);
    constexpr std::uint64_t largestDigits = single ? (std::uint64_t(1) << 24) : (std::uint64_t(1) << 53);
    constexpr int largestPower = single ? 10 : 22;
    static constexpr T powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (digits > largestDigits || scale < -largestPower || scale > largestPower)
        return false;
    // (Through a signed integer, which converts in one instruction: the
    // value is below 2^53.)
    T value = static_cast<T>(static_cast<std::int64_t>(digits));
    if (scale > 0)
        value = value * powers[scale];
    else if (scale < 0)
        value = value / powers[-scale];
    v = negative ? -value : value;
    return true;
}

} // namespace numbertext
