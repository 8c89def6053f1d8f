// The window drawn at a scale: keypad pixels to device pixels and back.
// Header-only and free of FLTK, so that the mapping can be checked on its own.
#pragma once

#include <cmath>

namespace window_pixels {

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
