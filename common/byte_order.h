// Eight bytes in memory as one 64-bit number, the first byte the lowest,
// and back, on a processor of any byte order: on a little-endian one that
// is the number's own memory, copied in one load or store; elsewhere the
// bytes are taken one by one.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

inline std::uint64_t loadLowFirst(const char* p)
{
    std::uint64_t v = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&v, p, sizeof v);
    } else {
        for (int i = 0; i < 8; ++i)
            v |= std::uint64_t(static_cast<unsigned char>(p[i])) << (8 * i);
    }
    return v;
}

inline void storeLowFirst(char* p, std::uint64_t v)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &v, sizeof v);
    } else {
        for (int i = 0; i < 8; ++i)
            p[i] = static_cast<char>(v >> (8 * i));
    }
}
