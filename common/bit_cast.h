// std::bit_cast for the C++ libraries that lack it (Emscripten's): the
// bits of one trivially copyable type as another of the same size.
#pragma once

#include <cstring>
#include <type_traits>

namespace bitwise {

template <class To, class From>
To cast(const From& from) noexcept
{
    static_assert(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> &&
                  std::is_trivially_copyable_v<From>);
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

} // namespace bitwise
