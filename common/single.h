// Rounding of double working values to float, for every single-precision
// store: the nearest float, with no out-of-range conversion.
#pragma once

#include <cmath>
#include <limits>

// Values beyond the largest float, and not-a-numbers: from the midpoint of
// the largest float and 2^128 on, an infinity; below it, the largest float.
// Out of line, so that the usual case in toSingle stays one test.
[[gnu::cold, gnu::noinline]] inline float toSingleBeyond(double v)
{
    constexpr double overflowFrom = 0x1.ffffffp127;  // ties round to 2^128
    constexpr float infinity = std::numeric_limits<float>::infinity();
    if (v > 0)
        return v >= overflowFrom ? infinity : std::numeric_limits<float>::max();
    if (v < 0)
        return v <= -overflowFrom ? -infinity : -std::numeric_limits<float>::max();
    return static_cast<float>(v);
}

// The float nearest to v, ties to even; beyond the largest float, values
// from its midpoint with 2^128 on become an infinity. Out-of-range values
// are handled here rather than left to the conversion.
inline float toSingle(double v)
{
    constexpr double largest = std::numeric_limits<float>::max();  // 0x1.fffffep127
    if (std::fabs(v) <= largest)
        return static_cast<float>(v);
    return toSingleBeyond(v);
}
