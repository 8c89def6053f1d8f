// Literal full-length versions of the shortened series of the elementary
// functions: every loop runs its whole written length, with no early stop.
// The cosine and the tangent have no loop of their own: they are the
// library's identities over the full-length sine and power and the
// turn-by-turn reduction.
#include "tools/reference/mathlib_reference.h"

#include "common/int32.h"
#include "mathlib/circular.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace reference {

constexpr double pi = 3.141592653589793;
constexpr double ln10 = 2.302585093;
constexpr double inf = std::numeric_limits<double>::infinity();

// 1000 rounds, the quotient formed before it is multiplied into p.
double exponential(double n)
{
    double sum = 0;
    double p = 1;
    for (int i = 0; i < 1000; ++i) {
        sum = sum + p;
        p = p * (n / (i + 1));
    }
    return sum;
}

// Decimal reduction, then 10000 rounds of the series of -ln(1 - c).
// Not for +inf, where the reduction would never end.
static double logSeries(double x, int& p)
{
    double b = x;
    p = 0;
    while (b > 1) {
        b = b / 10;
        p = p + 1;
    }
    double c = 1 - b;
    double w = c;
    double sum = 0;
    for (int i = 0; i < 10000; ++i) {
        sum = sum + w;
        w = w * (((i + 1) * c) / (i + 2));
    }
    return sum;
}

// +inf gives +inf, the library's rule for the one argument the reduction
// cannot handle.
double common(double x)
{
    if (x == inf)
        return inf;
    int p = 0;
    double sum = logSeries(x, p);
    return sum / (-ln10) + p;
}

double natural(double x)
{
    if (x == inf)
        return inf;
    int p = 0;
    double sum = logSeries(x, p);
    return (sum / (-ln10) + p) * ln10;
}

double power(double x, double n)
{
    if (x > 0)
        return exponential(natural(x) * n);
    int k = toInt32(n);
    if (x < 0 && static_cast<double>(k) == n) {
        if (k % 2 != 0)
            return -exponential(natural(-x) * n);
        return exponential(natural(-x) * n);
    }
    if (x == 0 && n > 0)
        return 0;
    return std::numeric_limits<double>::quiet_NaN();
}

// Removes one turn at a time while that is practical; beyond, the exact
// x - 360 j from the exact remainder, with an exact multiple of 360 giving
// +0 as the stepwise loop does. Infinite angles give not-a-number.
static double reduce(double x)
{
    if (x == inf || x == -inf)
        return std::numeric_limits<double>::quiet_NaN();
    if (x > 0 && x < 1e8) {
        while (x > 180)
            x = x - 360;
    } else if (x < 0 && x > -1e8) {
        while (x < -180)
            x = x + 360;
    } else if (x > 0) {
        x = std::fmod(x, 360.0);
        if (x > 180)
            x = x - 360;
    } else if (x < 0) {
        x = std::fmod(x, 360.0);
        if (x < -180)
            x = x + 360;
        if (x == 0)
            x = 0;
    }
    return x;
}

// 10,000,000 rounds; the denominator as a 64-bit integer.
double sine(double x)
{
    x = reduce(x);
    if (x == 180 || x == -180 || x == 0)
        x = 0;
    double y = x * pi / 180;
    double sum = 0;
    double p = y;
    for (std::int64_t i = 0; i < 10000000; ++i) {
        sum = sum + p;
        p = p * (-(y * y) / static_cast<double>((2 * i + 2) * (2 * i + 3)));
    }
    return sum;
}

double cosine(double x)
{
    return circular::cosine<sine, power, reduce>(x);
}

double tangent(double x)
{
    return circular::tangent<sine, power, reduce>(x);
}

// 10000 further terms after the argument.
double arcsine(double x)
{
    double p = x;
    double sum = p;
    if (x < -1 || x > 1)
        return 0;
    if (x == -1)
        return -90;
    if (x == 1)
        return 90;
    for (int i = 0; i < 10000; ++i) {
        p = p * ((x * x * (2 * i + 1) * (2 * i + 1)) / ((2 * i + 2) * (2 * i + 3)));
        sum = sum + p;
    }
    return sum * 180 / pi;
}

double arctangent(double x)
{
    double p = x;
    double sum = p;
    if (x == 1)
        return 45;
    if (x == -1)
        return -45;
    if (x > 1)
        return 90 - arctangent(1 / x);
    if (x < -1)
        return -90 - arctangent(1 / x);
    if (-1 < x && x < 1) {
        for (int i = 0; i < 10000; ++i) {
            p = p * (((-x) * x * (2 * i + 1)) / (2 * i + 3));
            sum = sum + p;
        }
    }
    return sum * 180 / pi;
}

} // namespace reference
