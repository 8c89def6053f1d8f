// The window drawn at a scale: keypad pixels to device pixels and back, and
// the numbers a scale is read from. Header-only and free of FLTK, so that
// they can be checked on their own.
#pragma once

#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

namespace window_pixels {

// A plain decimal number ("2", "1.5"), all of the text; false otherwise.
inline bool parseNumber(std::string_view text, double& value)
{
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    return error == std::errc() && stop == end && std::isfinite(value);
}

// Keypad pixel p covers device pixels devicePixel(p) to devicePixel(p + 1) - 1.
inline int devicePixel(int p, double scale)
{
    return static_cast<int>(std::ceil(p * scale));
}

// The keypad pixel that covers device pixel d. d / scale and p * scale are
// rounded separately, so floor(d / scale) can miss by one either way (at
// 1.072, 134 / 1.072 falls just below 125 while 125 * 1.072 is exactly
// 134): the first guess is moved until it covers d.
inline int keypadPixel(int d, double scale)
{
    int p = static_cast<int>(std::floor(d / scale));
    while (devicePixel(p + 1, scale) <= d)
        ++p;
    while (devicePixel(p, scale) > d)
        --p;
    return p;
}

} // namespace window_pixels
