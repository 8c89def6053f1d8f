// Rounding of double working values to float, for every single-precision
// store: the nearest float, with no out-of-range conversion.
#pragma once

#include <limits>

// The float nearest to v, ties to even; beyond the largest float, values
// from its midpoint with 2^128 on become an infinity. Out-of-range values
// are handled here rather than left to the conversion.
inline float toSingle(double v)
{
    constexpr double largest = std::numeric_limits<float>::max();  // 0x1.fffffep127
    constexpr double overflowFrom = 0x1.ffffffp127;                 // ties round to 2^128
    constexpr float infinity = std::numeric_limits<float>::infinity();
    if (v > largest)
        return v >= overflowFrom ? infinity : std::numeric_limits<float>::max();
    if (v < -largest)
        return v <= -overflowFrom ? -infinity : -std::numeric_limits<float>::max();
    return static_cast<float>(v);
}
