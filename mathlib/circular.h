// The cosine and the tangent, as identities over a sine, a power and the
// reduction of an angle to one turn: the elementary functions build them on
// their own (mathlib/elementary.cpp), and the identity proofs on the
// full-length loops of tools/reference/.
#pragma once

#include "common/console.h"

namespace circular {

// b = power(1 - s * s, 0.5) from two sine calls, stored as a float;
// positive for a reduced angle strictly inside (-90, 90), negative
// otherwise. A reduced angle of exactly +-90 writes "0" (no end of line)
// and gives 0.
template <double (*sine)(double), double (*power)(double, double), double (*reduce)(double)>
double cosine(double x)
{
    double s1 = sine(x);
    double s2 = sine(x);
    float b = static_cast<float>(power(1 - s2 * s1, 0.5));
    x = reduce(x);
    if (x == 90 || x == -90) {
        console::text("0");
        return 0;
    }
    if (-90 < x && x < 90)
        return b;
    return -b;
}

// sine(x) / cosine(x), the sine first.
template <double (*sine)(double), double (*power)(double, double), double (*reduce)(double)>
double tangent(double x)
{
    double s = sine(x);
    double c = cosine<sine, power, reduce>(x);
    return s / c;
}

} // namespace circular
