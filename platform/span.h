// A run of whole units, pixels or character cells, that the kits draw on.
#pragma once

#include <cmath>

namespace kits {

// From first to last, both ends included; empty when first > last.
struct Span {
    int first = 0, last = -1;
    bool empty() const { return first > last; }
};

// The whole units a centred extent covers: ceil(centre - size/2) to
// floor(centre + size/2).
inline Span covered(double centre, double size)
{
    return {static_cast<int>(std::ceil(centre - size / 2)), static_cast<int>(std::floor(centre + size / 2))};
}

} // namespace kits
