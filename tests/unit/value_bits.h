// A read value as the console tests compare it: an int as itself, a float
// or a double by its bits, so that -0 and not-a-numbers tell apart.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <type_traits>

template <typename T>
std::string valueBits(T v)
{
    if constexpr (std::is_same_v<T, int>)
        return std::to_string(v);
    else if constexpr (std::is_same_v<T, float>)
        return std::to_string(std::bit_cast<std::uint32_t>(v));
    else
        return std::to_string(std::bit_cast<std::uint64_t>(v));
}
