// Letters compared in any case, as the buttons' labels are matched to what
// a person types: ASCII only, whatever the locale.
#pragma once

#include <cstddef>
#include <string_view>

namespace ascii {

constexpr char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether text starts with prefix, its ASCII letters in any case.
constexpr bool startsWithAnyCase(std::string_view text, std::string_view prefix)
{
    if (prefix.size() > text.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (lower(text[i]) != lower(prefix[i]))
            return false;
    return true;
}

} // namespace ascii
