// Rounding of double working values to float, for every single-precision
// store.
#pragma once

#include <limits>

static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<double>::is_iec559,
              "float and double are IEEE 754 single and double precision");

// The float nearest to v, ties to even; beyond the largest float, values
// from its midpoint with 2^128 on become an infinity, those below it the
// largest float; not-a-numbers stay not-a-numbers. That is the conversion
// itself: with infinities among the floats every double lies between two
// adjacent floats, the choice between them is the implementation's, and
// IEEE 754's rounding to nearest (the program never changes the rounding)
// makes it as written here. Being a plain conversion, a loop of these
// stores is one the compiler can run several elements at a time.
inline float toSingle(double v)
{
    return static_cast<float>(v);
}
