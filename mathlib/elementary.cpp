// Elementary functions of the calculator.
//
// Every function follows a fixed recipe: a truncated series or an identity
// over other functions of this file, evaluated in the order written, each
// intermediate stored as a double. Where a loop stops before its written
// length, the comment says why the result is the same double.

#include "mathlib/elementary.h"

#include "common/console.h"
#include "common/int32.h"
#include "mathlib/circular.h"

#include <cstdint>
#include <limits>

namespace {

constexpr double pi = 3.141592653589793;
constexpr double ln10 = 2.302585093;  // ten significant digits, as used throughout
constexpr double positiveInfinity = std::numeric_limits<double>::infinity();

// Exact remainder of m modulo 360 for finite m > 0, in [0, 360).
// Long division by 360 * 2^k from the top down: each subtraction has
// d <= r < 2d, so it is exact, and halving d is exact.
double remainder360(double m)
{
    double d = 360;
    while (d * 2 <= m)
        d = d * 2;
    double r = m;
    for (;;) {
        if (r >= d)
            r = r - d;
        if (d == 360)
            break;
        d = d / 2;
    }
    return r;
}

// Reduced angle in degrees: a positive angle ends in (-180, 180], a negative
// one in [-180, 180), 0, -0 and not-a-number are left alone, and an
// infinite angle gives not-a-number. The result is the exact x - 360 j,
// the value that removing one turn at a time gives wherever that ends.
double reduceDegrees(double x)
{
    if (x > 0) {
        if (x == positiveInfinity)
            return std::numeric_limits<double>::quiet_NaN();
        double r = remainder360(x);
        if (r > 180)
            r = r - 360;
        return r;
    }
    if (x < 0) {
        if (x == -positiveInfinity)
            return std::numeric_limits<double>::quiet_NaN();
        double r = remainder360(0 - x);
        if (r > 180)
            return 360 - r;
        return 0 - r;
    }
    return x;
}

// Shared by lnfunction and logarithmicfn: decimal reduction of x into b
// with p divisions by 10, then the 10000-term series of -ln(1 - c) at
// c = 1 - b. Returns the series sum; p is set to the division count.
//
// For c < 1 the loop stops as soon as adding the next term would leave the
// sum unchanged; the full loop returns the same double:
// - b <= 1 after the reduction, so c >= 0 and every term is >= 0;
// - with c < 1 no term exceeds the one before: (i + 1) * c is below i + 2, and
//   rounding is monotone, so the rounded factor ((i + 1) * c) / (i + 2) is
//   at most 1 and w times it is at most w;
// - so, once sum + w rounds to sum, every later term w' (0 <= w' <= w)
//   gives sum <= sum + w' <= sum + w, which rounds to sum again: no later
//   round changes the sum. A zero term is the special case w = 0, and the
//   sum, never -0, cannot change its sign either.
// For c >= 1 (x <= 0) and not-a-number the loop runs its full length.
// k holds i + 1 exactly (an integer below 2^53), so k * c and k + 1 are the
// written (i + 1) * c and i + 2.
double decimalLogSeries(double x, double& p)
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
    const bool settles = c < 1;
    double k = 1;
    for (int i = 0; i < 10000; ++i) {
        sum = sum + w;
        w = w * ((k * c) / (k + 1));
        k = k + 1;
        if (settles && sum + w == sum)
            break;
    }
    return sum;
}

} // namespace

// exponentialfn(n): e^n.
// Method: Taylor sum of 1000 terms, no range reduction:
//     sum += p;  p = p * (n / (i + 1))   for i = 0 .. 999,
// the quotient formed before it is multiplied into p.
// Special cases: 0 gives exactly 1; above about 709.78, +inf; below about
// -714, not-a-number (the alternating terms overflow).
// Accuracy: about 1e-15 relative for positive n; negative n cancel, wrong
// in the sixth digit from about -9.7 and noise below about -20.
// Shortening: once p is exactly 0 (n finite) it stays +-0 and adding it to
// the sum, which is never -0, changes nothing.
double exponentialfn(double n)
{
    double sum = 0;
    double p = 1;
    for (int i = 0; i < 1000; ++i) {
        sum = sum + p;
        p = p * (n / (i + 1));
        if (p == 0)
            break;
    }
    return sum;
}

// lnfunction(x): natural logarithm.
// Method: x = b * 10^p with b in (0.1, 1], ln b by 10000 terms of the
// series of -ln(1 - c), c = 1 - b; the common logarithm
// sum / -2.302585093 + p is formed first and multiplied back by 2.302585093.
// Special cases: 1 gives exactly 0, 10 exactly 2.302585093; +inf gives
// +inf; 0 gives -9.78761; negative x give huge negative values or -inf.
// Accuracy: about 1e-11 relative from about 0.002 up (the factor's own
// error); below that the truncated series understates the magnitude and
// never goes below about -9.7876.
double lnfunction(double x)
{
    if (x == positiveInfinity)
        return positiveInfinity;
    double p;
    double sum = decimalLogSeries(x, p);
    return (sum / (-ln10) + p) * ln10;
}

// logarithmicfn(x): common logarithm.
// Method: the reduction and series of lnfunction, returning
// sum / -2.302585093 + p.
// Special cases: 10^k gives exactly k for k = 0 .. 22; +inf gives +inf;
// 0 gives -4.2507; negative x as lnfunction.
// Accuracy: as lnfunction.
double logarithmicfn(double x)
{
    if (x == positiveInfinity)
        return positiveInfinity;
    double p;
    double sum = decimalLogSeries(x, p);
    return sum / (-ln10) + p;
}

// powerfunction(x, n): x to the power n, and the square root at n = 0.5.
// Method: x > 0: exponentialfn(lnfunction(x) * n). x < 0 with a whole
// exponent k (n truncated to 32 bits and equal to it): the same on -x,
// negated for odd k. x = 0 and n > 0: 0.
// Special cases: everything else (a negative base with a fractional or
// out-of-range exponent, a zero base with n <= 0, a not-a-number base or
// exponent) is the quiet not-a-number with the sign bit clear.
// Accuracy: the logarithm's relative error times n (2^3 is 8.00000000014);
// square roots of radicands below about 1e-3 inherit its truncation.
double powerfunction(double x, double n)
{
    if (x > 0) {
        double a = lnfunction(x) * n;
        return exponentialfn(a);
    }
    int k = toInt32(n);
    bool whole = static_cast<double>(k) == n;
    if (x < 0 && whole) {
        if (k % 2 != 0)
            return -exponentialfn(lnfunction(-x) * n);
        return exponentialfn(lnfunction(-x) * n);
    }
    if (x == 0 && n > 0)
        return 0;
    return std::numeric_limits<double>::quiet_NaN();
}

// radianfn(x): degrees to radians, x * 3.141592653589793 / 180.
double radianfn(double x)
{
    return x * pi / 180;
}

// sinefunction(x): sine of x degrees.
// Method: reduce x by whole turns; 0 and +-180 become exactly 0; convert
// to radians y; Taylor sum of up to 10,000,000 rounds:
//     sum += p;  p = p * (-(y * y) / ((2i + 2)(2i + 3))).
// Special cases: every whole multiple of 180 gives exactly 0; an infinite
// or not-a-number angle gives not-a-number.
// Accuracy: a unit or two in the last place; near +-180 only in absolute
// terms (cancellation).
// Shortening: |y| <= pi, so the quotient is finite and once p is exactly 0
// it stays +-0; the sum starts at +0, can never become -0, and so no
// longer changes. A not-a-number angle makes the first term and so the sum
// not-a-number, which every later round keeps: the loop ends there too.
double sinefunction(double x)
{
    x = reduceDegrees(x);
    if (x == 180 || x == -180 || x == 0)
        x = 0;
    double y = x * pi / 180;
    double sum = 0;
    double p = y;
    for (int i = 0; i < 10000000; ++i) {
        sum = sum + p;
        double denominator = static_cast<double>(2 * i + 2) * static_cast<double>(2 * i + 3);
        p = p * (-(y * y) / denominator);
        if (p == 0 || sum != sum)
            break;
    }
    return sum;
}

// cosinefunction(x): cosine of x degrees, in single precision.
// Method: b = powerfunction(1 - s * s, 0.5) from two sine calls, stored as
// a float; positive for a reduced angle strictly inside (-90, 90), negative
// otherwise.
// Special cases: a reduced angle of exactly +-90 writes "0" (no end of
// line) and returns 0.
// Accuracy: single precision; within about 1.6 degrees of +-90 the
// logarithm's truncation shows (89 gives 0.0175601), and the magnitude
// never falls below about 0.0075 apart from +-90.
double cosinefunction(double x)
{
    return circular::cosine<sinefunction, powerfunction, reduceDegrees>(x);
}

// tangentfunction(x): sinefunction(x) / cosinefunction(x), the sine first.
// Special cases: at +-90 the cosine's "0" is written and the result is an
// infinity with the sine's sign; 180 gives -0.
// Accuracy: the cosine's single precision (45 gives 1.0000000171).
double tangentfunction(double x)
{
    return circular::tangent<sinefunction, powerfunction, reduceDegrees>(x);
}

// sineinverse(x): arcsine in degrees.
// Method: x + sum of 10000 further terms,
//     p = p * (x * x * (2i + 1) * (2i + 1) / ((2i + 2)(2i + 3)));  sum += p,
// then sum * 180 / pi.
// Special cases: 1 gives exactly 90, -1 exactly -90; outside [-1, 1], 0;
// not-a-number gives not-a-number.
// Accuracy: the printed digits up to about 0.9997 in magnitude, short of
// the true value closer to +-1 (0.9999 gives 89.1828).
// Shortening: the loop stops once adding the term just added again would
// leave the sum unchanged; the full loop returns the same double. For
// |x| < 1 the rounded factor lies in [0, 1]: x * x rounds to at most 1,
// the products to at most (2i + 1)^2 (exact), and (2i + 1)^2 is below
// (2i + 2)(2i + 3), so the quotient rounds to at most 1. Every later term
// therefore has the sign of p and at most its magnitude, and as rounding
// is monotone sum + q lies between sum and the rounded sum + p, which is
// sum. A zero sum (x = +-0) keeps its sign, as every term is a zero of the
// sign of x. Not-a-number runs the full length.
double sineinverse(double x)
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
        p = p * (x * x * (2 * i + 1) * (2 * i + 1) / ((2 * i + 2) * (2 * i + 3)));
        sum = sum + p;
        if (sum + p == sum)
            break;
    }
    return sum * 180 / pi;
}

// cosineinverse(x): arccosine in degrees, 90 - sineinverse(x).
// Special cases: 1 gives exactly 0, -1 exactly 180, outside [-1, 1] 90.
double cosineinverse(double x)
{
    double b = 90 - sineinverse(x);
    return b;
}

// taninverse(x): arctangent in degrees.
// Method: beyond +-1, +-90 minus the arctangent of 1/x (one level deep);
// inside, x + sum of 10000 further terms,
//     p = p * ((-x) * x * (2i + 1) / (2i + 3));  sum += p,
// then sum * 180 / pi.
// Special cases: 1 gives exactly 45, -1 exactly -45; +-inf give +-90;
// not-a-number gives not-a-number.
// Accuracy: the printed digits except within about 1e-4 of +-1
// (0.99999 gives 45.0009).
// Shortening: the loop stops once both sum + p and sum - p round to sum,
// p being the term just added; the full loop returns the same double. For
// |x| < 1 the rounded factor lies in [-1, 0] (x * x rounds to at most 1,
// (2i + 1) / (2i + 3) is below 1, and rounding is monotone), so every later
// term q has |q| <= |p|, sum + q lies between sum - |p| and sum + |p|, and
// it rounds to sum. Equal values are equal bits: the sum can be -0 only
// before the first round (x = -0); after it a zero sum is +0, which adding
// zeros keeps. Not-a-number runs the full length.
double taninverse(double x)
{
    double p = x;
    double sum = p;
    if (x == 1)
        return 45;
    if (x == -1)
        return -45;
    if (x > 1)
        return 90 - taninverse(1 / x);
    if (x < -1)
        return -90 - taninverse(1 / x);
    if (-1 < x && x < 1) {
        for (int i = 0; i < 10000; ++i) {
            p = p * (((-x) * x * (2 * i + 1)) / (2 * i + 3));
            sum = sum + p;
            if (sum + p == sum && sum - p == sum)
                break;
        }
    }
    return sum * 180 / pi;
}

// sinhfunction(x): (e^x - e^-x) / 2, e^x first.
// Special cases: 0 gives 0; beyond about 709.78 an infinity of the sign of
// x; beyond about 714 not-a-number (e^-|x| is).
double sinhfunction(double x)
{
    double e1 = exponentialfn(x);
    double e2 = exponentialfn(-x);
    return (e1 - e2) / 2;
}

// coshfunction(x): (e^x + e^-x) / 2, e^x first. Limits as sinhfunction.
double coshfunction(double x)
{
    double e1 = exponentialfn(x);
    double e2 = exponentialfn(-x);
    return (e1 + e2) / 2;
}

// tanhfunction(x): sinhfunction(x) / coshfunction(x); not-a-number once
// both are infinite.
double tanhfunction(double x)
{
    double s = sinhfunction(x);
    double c = coshfunction(x);
    return s / c;
}

// sinhinversefn(x): lnfunction(powerfunction(x * x + 1, 0.5) + x).
// Large negative x cancel inside the logarithm (-1000 gives -7.59972).
double sinhinversefn(double x)
{
    double r = powerfunction(x * x + 1, 0.5);
    return lnfunction(r + x);
}

// coshinversefn(x): lnfunction(powerfunction(x * x - 1, 0.5) + x).
// Not-a-number inside (-1, 1); x <= -1 gives -inf or large negatives.
double coshinversefn(double x)
{
    double r = powerfunction(x * x - 1, 0.5);
    return lnfunction(r + x);
}

// tanhinversefunction(x): lnfunction((1 + x) / (1 - x)) * 0.5.
// -1 gives -4.8938; 1 gives +inf; beyond +-1, -inf or large negatives.
double tanhinversefunction(double x)
{
    double q = (1 + x) / (1 - x);
    return lnfunction(q) * 0.5;
}

// factorial(n): n! in 32-bit arithmetic, every product wrapped modulo 2^32.
// Method: the product 1 * 2 * ... * n, without recursion; once the wrapped
// product is 0 (from n = 34 on) it stays 0.
// Special cases: 0 gives 1; n < 0 writes "Bad input. Factorial of a
// negative no. is not defined" (no end of line) and returns -1.
int factorial(int n)
{
    if (n == 0)
        return 1;
    if (n < 0) {
        console::text("Bad input. Factorial of a negative no. is not defined");
        return -1;
    }
    int product = 1;
    for (std::int64_t i = 1; i <= n && product != 0; ++i)
        product = wrapMul(product, static_cast<int>(i));
    return product;
}

namespace {

// Truncating quotient of two wrapped counts. A divisor of 0 writes "Bad
// input. The count is too large for 32-bit integers" and gives -1.
int countQuotient(int a, int d)
{
    if (d == 0) {
        console::text("Bad input. The count is too large for 32-bit integers");
        return -1;
    }
    return wrapDiv(a, d);
}

} // namespace

// npr(n, r): factorial(n) / factorial(n - r), truncating; n! first.
int npr(int n, int r)
{
    int a = factorial(n);
    int d = factorial(wrapSub(n, r));
    return countQuotient(a, d);
}

// ncr(n, r): factorial(n) / (factorial(n - r) * factorial(r)), the product
// wrapped, the quotient truncating; the factorials in that order.
int ncr(int n, int r)
{
    int a = factorial(n);
    int d1 = factorial(wrapSub(n, r));
    int d2 = factorial(r);
    return countQuotient(a, wrapMul(d1, d2));
}

// inversefn(x): 1 / x. For 0 it writes "bad inputs.Inverse of zero is not
// defined" (no end of line) and returns -1.
double inversefn(double x)
{
    if (x == 0) {
        console::text("bad inputs.Inverse of zero is not defined");
        return -1;
    }
    return 1 / x;
}

// modulusfn(x, y): powerfunction(x * x + y * y, 0.5), x's square first.
// Exactly 0 for (0, 0); small moduli inherit the root's truncation.
double modulusfn(double x, double y)
{
    double s = x * x + y * y;
    return powerfunction(s, 0.5);
}
