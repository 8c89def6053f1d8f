// 32-bit integer helpers: the one double-to-int conversion and wrapping
// arithmetic, all without undefined behaviour.
#pragma once

#include <cstdint>
#include <limits>

// Truncates toward zero. A value outside the 32-bit signed range, or
// not-a-number, becomes -2147483648.
inline int toInt32(double v)
{
    if (!(v > -2147483649.0 && v < 2147483648.0))
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// Two's-complement results modulo 2^32, computed in unsigned arithmetic.
inline int wrapAdd(int a, int b)
{
    return static_cast<int>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

inline int wrapSub(int a, int b)
{
    return static_cast<int>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

inline int wrapMul(int a, int b)
{
    return static_cast<int>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

// Truncating quotient; -2147483648 / -1 wraps to -2147483648. The divisor
// must not be 0.
inline int wrapDiv(int a, int b)
{
    if (b == -1)
        return wrapSub(0, a);
    return a / b;
}
