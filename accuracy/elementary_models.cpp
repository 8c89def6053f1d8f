// The models of the arithmetic buttons, the elementary functions and the
// counts. Each of these dialogs reads one or two numbers and prints one
// result, so each button is one row of a table: its true value as a
// function of the numbers read, and the words for what made the printed
// one, from the function's own recipe.
#include "accuracy/models.h"
#include "common/bit_cast.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <utility>

namespace accuracy {

// Truncates toward zero, with -2147483648 for whatever does not fit.
int toInt32(double v)
{
    // The bounds are open and one beyond the range, because truncation comes after: -2147483648.9
    // still becomes -2147483648. A NaN fails both comparisons and so takes this branch too. The
    // value is written as a difference because 2147483648 is no int literal.
    if (!(v > -2147483649.0 && v < 2147483648.0))
        return -2147483647 - 1;
    return static_cast<int>(v);
}

// Rounds a double to the nearest float, ties to even, and returns it as a double. It works on the
// bits with integers, so the result does not hang on the current rounding mode.
double toFloat(double v)
{
    // NaN, the infinities (where v - v is NaN) and both zeros are returned as they are; the steps
    // below need a finite, nonzero number.
    if (v != v || v - v != 0 || v == 0)
        return v;
    const std::uint64_t bits = bitwise::cast<std::uint64_t>(v);
    const bool negative = bits >> 63;
    const int biased = static_cast<int>(bits >> 52 & 0x7FF);
    // Below 2^-1022 a double is far below half the least float.
    if (biased == 0)
        return negative ? -0.0 : 0.0;
    // Puts back the leading 1 that a normal double leaves out, so m is a whole number from 2^52 up
    // to, but not including, 2^53.
    const std::uint64_t m = (bits & ((std::uint64_t(1) << 52) - 1)) | std::uint64_t(1) << 52;
    const int top = biased - 1023;  // 2^top <= |v| < 2^(top + 1); |v| = m 2^(top - 52)
    const double infinity = bitwise::cast<double>(std::uint64_t(0x7FF) << 52);
    if (top >= 128)
        return negative ? -infinity : infinity;
    // The floats' gap there is 2^gap: 24 significant bits, none below 2^-149.
    const int gap = top - 23 < -149 ? -149 : top - 23;
    // The number of low bits of m that a float cannot keep. It is 52 - 23 = 29 in the floats'
    // normal range and grows below it, where the gap stays at 2^-149: for top = -150 it is 53.
    const int shift = gap - (top - 52);
    std::uint64_t q = 0;
    // Shifting a 64-bit number by 64 or more is undefined, hence the test. Larger shifts leave q
    // at 0.
    if (shift < 64) {
        q = m >> shift;
        const std::uint64_t rest = m & ((std::uint64_t(1) << shift) - 1);
        const std::uint64_t half = std::uint64_t(1) << (shift - 1);
        // For 1 + 2^-24 the rest is exactly half and q = 2^23 is even, so the result is 1. For 1 +
        // 3 * 2^-24 the rest is again half but q = 2^23 + 1 is odd, so it goes up, to 1 + 2^-22.
        if (rest > half || (rest == half && (q & 1)))
            ++q;
    } else if (shift == 64) {
        // m is in [2^52, 2^53): below half of 2^gap, rounded to 0.
        q = 0;
    }
    // Builds 2^gap from its exponent field. gap is at least -149, so this is a normal double, and
    // the product with q, at most 2^24, is exact.
    const double scale = bitwise::cast<double>(static_cast<std::uint64_t>(gap + 1023) << 52);
    double r = static_cast<double>(q) * scale;
    // Rounding up can carry q to 2^24. Below the top exponent that is simply the next power of
    // two, but here it means 2^128, beyond the largest float.
    if (top == 127 && q >> 24)
        r = infinity;
    return negative ? -r : r;
}

std::string shortText(double v)
{
    // Handled apart because the C library may print a NaN with a sign or extra text. Infinities go
    // through the format below.
    if (v != v)
        return "nan";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6g", v);
    return buffer;
}

namespace {

// --- The arithmetic buttons ------------------------------------------------
//
// Two doubles in, one out: the exact result of the numbers read, rounded
// once to a double.

Interval division(const Interval& a, const Interval& b)
{
    // Tested before dividing so that the two cases get their own reasons: 0/0, and a nonzero
    // number over 0.
    if (b.isZero())
        return Interval::undefined(a.isZero() ? "0 divided by 0 is not a number" : "a division by zero");
    return a / b;
}

struct Arithmetic {
    // The button's text, which arithmeticModel compares with the label it is given.
    const char* label;
    const char* name;
    Interval (*truth)(const Interval& a, const Interval& b);
    const char* cause;
};

// The order matters: arithmeticModels follows it by index, and arithmeticDialog knows the division
// as row 3.
const Arithmetic arithmetic[] = {
    {"Add(+)", "Sum", [](const Interval& a, const Interval& b) { return a + b; },
     "the exact sum of the numbers read, rounded to a double"},
    {"Sub(-)", "Difference", [](const Interval& a, const Interval& b) { return a - b; },
     "the exact difference of the numbers read, rounded to a double"},
    {"Multi(X)", "Product", [](const Interval& a, const Interval& b) { return a * b; },
     "the exact product of the numbers read, rounded to a double"},
    {"Div(/)", "Quotient", division, "the exact quotient of the numbers read, rounded to a double"},
};

// A model receives only the dialog and the lines, so the row it serves is fixed at compile time as
// I. The stored function can then name the row without capturing it.
template <std::size_t I>
void arithmeticDialog(Dialog& dialog, Lines& lines)
{
    const Arithmetic& row = arithmetic[I];
    const double a = dialog.readDouble();
    const double b = dialog.readDouble();
    const double c = dialog.written('d');
    std::string cause = row.cause;
    // An infinity from finite numbers: beyond the largest double (but for
    // a division by 0, which has no value).
    if (c - c != 0 && a - a == 0 && b - b == 0 && c == c && !(I == 3 && b == 0))
        cause += ", which is beyond the largest double";
    lines.push_back({row.name, {c, Type::double_}, [a, b] { return arithmetic[I].truth(a, b); },
                     cause + dialog.readNote()});
}

constexpr Model arithmeticModels[] = {arithmeticDialog<0>, arithmeticDialog<1>, arithmeticDialog<2>,
                                      arithmeticDialog<3>};

// --- The elementary functions ------------------------------------------------
//
// Each function's true value, in degrees where the dialog takes or gives
// degrees (MPFR's functions in units of a turn of 360, exact for every
// double), and its recipe in the calculator's own series.

// The square root as the calculator takes it, powerfunction(t, 0.5): below
// about 0.001 the logarithm's series falls short.
std::string squareRootNote(double radicand)
{
    // A radicand of exactly 0 gets no note. For the cosine the radicand is cos^2, so the note
    // appears within about 1.8 degrees of an odd multiple of 90: at 89 degrees it is about 0.0003.
    return radicand > 0 && radicand < 1e-3 ? "; the logarithm's series falls short for a radicand this small, "
                                            "below about 0.001"
                                          : "";
}

// cos(x degrees), near enough to choose words (not a true value).
double cosineOf(double degrees)
{
    mpfr_t c;
    // 53 bits are a double's own precision, so setting and reading back ordinary values loses
    // nothing.
    mpfr_init2(c, 53);
    mpfr_set_d(c, degrees, MPFR_RNDN);
    // With 360 units to the turn, 90 degrees gives exactly 0, and squareRootNote then adds
    // nothing.
    mpfr_cosu(c, c, 360, MPFR_RNDN);
    const double v = mpfr_get_d(c, MPFR_RNDN);
    mpfr_clear(c);
    return v;
}

// Within about 1e-4 of 1 or -1 the inverse circular series run short.
bool nearOne(double x, double within)
{
    // True for 1 and -1 themselves as well; the callers that want them left out test for that.
    // With within = 3e-4, 0.9998 is near and 0.9996 is not.
    return (x > 1 - within && x < 1 + within) || (x < -1 + within && x > -1 - within);
}

std::string logarithmNote(double x)
{
    if (x <= 0)
        return "; at or below 0 the series runs on numbers it was not made for, with no error signal";
    // For an x this small c lies close to 1 and its powers die out slowly: for x = 0.001 c is at
    // least 0.999, and 0.999^10000 is still about 4.5e-5. For 0.002 the same power is about 2e-9.
    if (x < 2e-3)
        return "; its 10000 terms fall short for a number this small";
    return "";
}

// Serves both log and ln, with f the MPFR function to apply. Zero and negative numbers are sorted
// out by sign first, as one is undefined and the other merely not real.
Interval logarithm(Function f, const Interval& x)
{
    switch (x.sign()) {
    case 0:
        return Interval::undefined("the logarithm of 0 is not a number");
    case -1:
        return Interval::notReal("the logarithm of a negative number is not a real number");
    default:
        return at(f, x);
    }
}

struct Elementary {
    const char* label;
    const char* name;
    Type type;  // of the value the dialog holds
    // Receives the number read as an interval and decides for itself whether the function has a
    // value there.
    Interval (*truth)(const Interval& x);
    // A function rather than a fixed text, because the recipe's weak spots depend on x.
    std::string (*cause)(double x);
};

// The dialogs are generated from this table, so a new row needs no other registration. Its label
// must differ from those above it, as the lookup takes the first match.
const Elementary functions[] = {
    {"e^x", "Exponential of x", Type::double_,
     [](const Interval& x) { return at(mpfr_exp, x); },
     [](double x) {
         // For x = -20 the largest terms are about 4.3e7 while the result is about 2e-9, so the
         // rounding of those terms alone is as large as the result.
         return std::string("the exponential's Taylor series, 1000 terms with no range reduction") +
                (x < 0 ? ", whose alternating terms cancel for a negative x" : "");
     }},
    {"log", "log of x", Type::double_,
     [](const Interval& x) { return logarithm(mpfr_log10, x); },
     [](double x) {
         // The rounded constant differs from ln 10 by about 6e-12, a relative error of about
         // 2.6e-12 in the logarithm however many terms are summed.
         return "the series of -ln(1 - c), 10000 terms, with c = 1 - x/10^p after p divisions by 10, "
                "over 2.302585093 for ln 10" + logarithmNote(x);
     }},
    {"ln", "ln of x", Type::double_,
     [](const Interval& x) { return logarithm(mpfr_log, x); },
     [](double x) {
         // Since ln x = ln(x/10^p) + p ln 10, the constant's error of about 6e-12 enters p times,
         // once for each division by 10.
         return "the series of -ln(1 - c), 10000 terms, with c = 1 - x/10^p after p divisions by 10, "
                "and 2.302585093 for ln 10" + logarithmNote(x);
     }},
    {"Rad", "Radians", Type::double_,
     [](const Interval& x) { return x * pi() / Interval(180.0); },
     [](double) { return std::string("x times 3.141592653589793, pi as a double, over 180, in double"); }},
    {"sin", "Sine of x", Type::double_,
     [](const Interval& x) { return at(mpfr_sinu, x, 360); },
     [](double) {
         return std::string("the sine's Taylor series in radians, once whole turns are taken off, "
                            "with pi as a double");
     }},
    {"cos", "Cosine of x", Type::float_,
     [](const Interval& x) { return at(mpfr_cosu, x, 360); },
     [](double x) {
         // The note is asked for cos^2 because that is what 1 - sin^2 amounts to. cosineOf
         // supplies it only to choose the words; the truth is computed separately.
         return "the square root of 1 - sin^2 by the logarithm's and the exponential's series, "
                "stored as a float" +
                squareRootNote(cosineOf(x) * cosineOf(x));
     }},
    {"tan", "Tangent of x", Type::double_,
     [](const Interval& x) {
         Interval t = at(mpfr_tanu, x, 360);
         // MPFR returns an infinity at the poles, such as 90 and 270 degrees, which is turned into
         // a stated reason here.
         if (t.ok() && mpfr_inf_p(t.lo))
             return Interval::undefined("the tangent of an odd multiple of 90 degrees is not a number");
         return t;
     },
     [](double x) {
         return "the sine over the cosine, the cosine the square root of 1 - sin^2 by the logarithm's and "
                "the exponential's series, stored as a float" +
                squareRootNote(cosineOf(x) * cosineOf(x));
     }},
    {"arcsin", "arcsin of x", Type::double_,
     [](const Interval& x) {
         // Tested ahead of MPFR, which would return NaN outside the domain. The ends 1 and -1 pass
         // and give 90 and -90 degrees.
         if (mpfr_cmp_si(x.lo, -1) < 0 || mpfr_cmp_si(x.hi, 1) > 0)
             return Interval::notReal("the arcsine of a number beyond -1 and 1 is not a real number");
         return at(mpfr_asinu, x, 360);
     },
     [](double x) {
         // Near 1 the powers of x hardly shrink: 0.9999^20001 is still about 0.14, so the terms
         // left out count. The note is withheld at exactly 1 and -1.
         return std::string("the arcsine's series, 10001 terms, times 180/pi") +
                (nearOne(x, 3e-4) && x != 1 && x != -1 ? "; too few terms this close to 1" : "");
     }},
    {"arccos", "arccos of x", Type::double_,
     [](const Interval& x) {
         if (mpfr_cmp_si(x.lo, -1) < 0 || mpfr_cmp_si(x.hi, 1) > 0)
             return Interval::notReal("the arccosine of a number beyond -1 and 1 is not a real number");
         return at(mpfr_acosu, x, 360);
     },
     [](double x) {
         return std::string("90 less the arcsine's series of 10001 terms times 180/pi") +
                (nearOne(x, 3e-4) && x != 1 && x != -1 ? "; too few terms this close to 1" : "");
     }},
    {"arctan", "arctan of x", Type::double_,
     [](const Interval& x) { return at(mpfr_atanu, x, 360); },
     [](double x) {
         // The notes can combine: x = 1.00005 is above 1, so the reciprocal is used, and also
         // within 1e-4 of 1, where the reciprocal's series is slow too.
         return std::string("the arctangent's series, 10001 terms, times 180/pi") +
                (x > 1 || x < -1 ? ", as 90 less the arctangent of 1/x" : "") +
                (nearOne(x, 1e-4) && x != 1 && x != -1 ? "; too few terms this close to 1" : "");
     }},
    {"sinh", "sinh of x", Type::double_,
     [](const Interval& x) { return at(mpfr_sinh, x); },
     [](double) { return std::string("(e^x - e^-x)/2, both by the exponential's series of 1000 terms"); }},
    {"cosh", "cosh of x", Type::double_,
     [](const Interval& x) { return at(mpfr_cosh, x); },
     [](double) { return std::string("(e^x + e^-x)/2, both by the exponential's series of 1000 terms"); }},
    {"tanh", "tanh of x", Type::double_,
     [](const Interval& x) { return at(mpfr_tanh, x); },
     [](double) { return std::string("sinh x over cosh x, each by the exponential's series of 1000 terms"); }},
    {"arcsinh", "arcsinh of x", Type::double_,
     [](const Interval& x) { return at(mpfr_asinh, x); },
     [](double x) {
         // For x = -1000 the square root is about 1000.0005 and the sum about 0.0005, so most of
         // the leading digits cancel before the logarithm is taken.
         return std::string("ln(sqrt(x^2 + 1) + x) by the logarithm's and the exponential's series") +
                (x < -1 ? "; for a negative x the sum inside the logarithm cancels" : "");
     }},
    {"arccosh", "arccosh of x", Type::double_,
     [](const Interval& x) {
         // 1 itself passes and gives 0.
         if (mpfr_cmp_si(x.lo, 1) < 0)
             return Interval::notReal("the inverse hyperbolic cosine of a number below 1 is not a real number");
         return at(mpfr_acosh, x);
     },
     [](double) {
         return std::string("ln(sqrt(x^2 - 1) + x) by the logarithm's and the exponential's series");
     }},
    {"arctanh", "arctanh of x", Type::double_,
     [](const Interval& x) {
         // The poles at 1 and -1 are told apart from numbers beyond them, which have no real
         // value. Testing only the lower end is enough because functionDialog passes a single
         // double, so both ends are equal.
         if (mpfr_cmp_si(x.lo, -1) == 0 || mpfr_cmp_si(x.lo, 1) == 0)
             return Interval::undefined("the inverse hyperbolic tangent of 1 or -1 is infinite");
         if (mpfr_cmp_si(x.lo, -1) < 0 || mpfr_cmp_si(x.hi, 1) > 0)
             return Interval::notReal("the inverse hyperbolic tangent beyond -1 and 1 is not a real number");
         return at(mpfr_atanh, x);
     },
     [](double) { return std::string("ln((1 + x)/(1 - x))/2 by the logarithm's series"); }},
    {"Inverse", "Inverse", Type::double_,
     [](const Interval& x) {
         if (x.isZero())
             return Interval::undefined("the reciprocal of 0 is not a number");
         return Interval(1.0) / x;
     },
     [](double x) {
         return std::string("1/x rounded to a double") +
                (x == 0 ? "; for 0 the dialog writes a message and -1" : "");
     }},
};

// Builds the one line for row I. The value is taken as a 'd' for each function, while the row's
// type states the precision it was held in: the cosine is marked as a float.
template <std::size_t I>
void functionDialog(Dialog& dialog, Lines& lines)
{
    const Elementary& row = functions[I];
    const double x = dialog.readDouble();
    const double r = dialog.written('d');
    lines.push_back({row.name, {r, row.type}, [x] { return functions[I].truth(Interval(x)); },
                     row.cause(x) + dialog.readNote()});
}

// Expands the indices 0, 1, 2 and so on into functionDialog<0>, functionDialog<1> and so forth, so
// that entry i serves row i of functions.
template <std::size_t... I>
constexpr std::array<Model, sizeof...(I)> functionDialogs(std::index_sequence<I...>)
{
    return {functionDialog<I>...};
}

// The length comes from the table itself, which keeps the two arrays in step when rows are added.
constexpr auto functionModels = functionDialogs(std::make_index_sequence<std::size(functions)>{});

// The two-number functions: the power and the modulus.

Interval power(const Interval& x, const Interval& n)
{
    // Sorts out the cases without a real value before MPFR is called, since mpfr_pow follows the C
    // convention and returns 1 for 0 to the power 0.
    switch (x.sign()) {
    case 0:
        switch (n.sign()) {
        case 1:
            return Interval();
        case 0:
            return Interval::undefined("0 to the power 0 has no agreed value");
        default:
            return Interval::undefined("0 to a negative power is not a number");
        }
    case -1:
        // A negative base needs a whole exponent; it then falls through to mpfr_pow, which settles
        // the sign: (-2)^3 is -8.
        if (!mpfr_integer_p(n.lo))
            return Interval::notReal("a negative number to a fractional power is not a real number");
        [[fallthrough]];
    default:
        return at(mpfr_pow, x, n);
    }
}

void powerDialog(Dialog& dialog, Lines& lines)
{
    const double x = dialog.readDouble();
    const double n = dialog.readDouble();
    const double r = dialog.written('d');
    std::string cause = "e^(n ln x) by the logarithm's series, 10000 terms, and the exponential's, 1000 terms";
    if (x < 0)
        cause += ", of -x and negated for an odd n";
    // True for fractions such as 2.5 and for whole numbers beyond 32 bits such as 3e9. In the
    // second case power still finds a real value, so the words explain the gap. n == n keeps a NaN
    // out, which would also differ from its conversion.
    if (x < 0 && toInt32(n) != n && n == n)
        cause += "; n is not a whole number of the 32-bit range, which the dialog takes as no power of a "
                 "negative number";
    lines.push_back({"x^n", {r, Type::double_}, [x, n] { return power(x, n); }, cause + dialog.readNote()});
}

void modulusDialog(Dialog& dialog, Lines& lines)
{
    const double x = dialog.readDouble();
    const double y = dialog.readDouble();
    const double r = dialog.written('d');
    // The truth uses hypot on intervals. The plain x * x + y * y only selects the note: for 0.01
    // and 0.02 it is 0.0005, small enough to get it.
    lines.push_back({"Modulus", {r, Type::double_}, [x, y] { return hypot(Interval(x), Interval(y)); },
                     "the square root of x^2 + y^2 by the logarithm's and the exponential's series" +
                         squareRootNote(x * x + y * y) + dialog.readNote()});
}

// --- The counts ---------------------------------------------------------------
//
// n!, nPr and nCr of the numbers read, truncated toward zero: the exact
// integers beside the dialog's, whose every product wraps to 32 bits.

// A count too large for an exact integer is taken from the logarithm of
// the gamma function instead.
constexpr double exactBits = 1 << 18;

void truncated(double v, mpz_t z)
{
    // mpz_set_d itself drops the fraction, toward zero: 5.9 becomes 5 and -0.5 becomes 0, so the
    // factorial of -0.5 is taken as 0! = 1.
    mpz_set_d(z, v);
}

// log2 of the size of the product m (m - 1) ... (m - k + 1), roughly.
double productBits(const mpz_t m, const mpz_t k)
{
    // Errs on the high side, as each of the k factors is below 2 to the number of bits of m. For m
    // = 52, k = 5 it gives 5 * 6 = 30, where the product 311875200 needs 29.
    return mpz_get_d(k) * static_cast<double>(mpz_sizeinbase(m, 2));
}

// Gamma(m + 1) / Gamma(m - k + 1) [/ Gamma(k + 1)], from the logarithms.
Interval gammaQuotient(const mpz_t m, const mpz_t k, bool choose)
{
    mpz_t t;
    mpz_init(t);
    mpz_add_ui(t, m, 1);
    // Each logarithm is taken as an interval and the differences keep the bounds. For m = 5, k = 2
    // the result is ln 120 - ln 6 = ln 20, and choosing takes off ln 2 more, which leaves ln 10.
    Interval top = at(mpfr_lngamma, Interval::integer(t));
    mpz_sub(t, m, k);
    mpz_add_ui(t, t, 1);
    Interval below = at(mpfr_lngamma, Interval::integer(t));
    Interval log = top - below;
    if (choose) {
        mpz_add_ui(t, k, 1);
        log = log - at(mpfr_lngamma, Interval::integer(t));
    }
    mpz_clear(t);
    // The exponential is increasing, so the bounds of the logarithm carry over to bounds of the
    // quotient.
    return increasing(mpfr_exp, log);
}

Interval factorialTruth(double v)
{
    mpz_t n, z;
    mpz_inits(n, z, nullptr);
    truncated(v, n);
    Interval r;
    // The sign is tested after truncation, so only numbers of -1 and below count as negative.
    if (mpz_sgn(n) < 0) {
        r = Interval::undefined("the factorial of a negative number is not defined");
    } else if (mpz_cmp_ui(n, 10000) <= 0) {
        // Up to 10000 the factorial is an exact integer; above that it is enclosed through Gamma(n
        // + 1), where z is reused for n + 1.
        mpz_fac_ui(z, mpz_get_ui(n));
        r = Interval::integer(z);
    } else {
        mpz_add_ui(z, n, 1);
        r = at(mpfr_gamma, Interval::integer(z));
    }
    mpz_clears(n, z, nullptr);
    return r;
}

Interval countTruth(double vn, double vr, bool choose)
{
    mpz_t n, k, z;
    mpz_inits(n, k, z, nullptr);
    truncated(vn, n);
    truncated(vr, k);
    Interval r;
    if (mpz_sgn(n) < 0 || mpz_sgn(k) < 0) {
        r = Interval::undefined(choose ? "nCr is not defined for a negative n or r"
                                       : "nPr is not defined for a negative n or r");
    } else if (mpz_cmp(k, n) > 0) {
        // There is no way to pick more things than there are, so the count is a true 0 and not an
        // undefined value. Past this point n - k is never negative.
        r = Interval();
    } else {
        if (choose) {
            // C(n, k) = C(n, n - k): the smaller of the two.
            mpz_sub(z, n, k);
            // C(100, 98) is thus computed as C(100, 2) = 4950. A smaller k also makes it likelier
            // that the exact route below is open.
            if (mpz_cmp(z, k) < 0)
                mpz_set(k, z);
        }
        // The first test must hold before mpz_get_ui may be used on k; the second bounds the work.
        // For n = 1000000, of 20 bits, k may go up to 13107.
        if (mpz_fits_ulong_p(k) && productBits(n, k) <= exactBits) {
            if (choose) {
                mpz_bin_ui(z, n, mpz_get_ui(k));
            } else {
                mpz_set_ui(z, 1);
                mpz_t f;
                mpz_init_set(f, n);
                // The falling product n (n - 1) ... with k factors: for n = 5, k = 2 it is 5 and
                // then 20. With k = 0 the loop is skipped and z stays 1.
                for (unsigned long i = mpz_get_ui(k); i > 0; --i) {
                    mpz_mul(z, z, f);
                    mpz_sub_ui(f, f, 1);
                }
                mpz_clear(f);
            }
            r = Interval::integer(z);
        } else {
            r = gammaQuotient(n, k, choose);
        }
    }
    mpz_clears(n, k, z, nullptr);
    return r;
}

// What the dialog's 32-bit arithmetic does to n!: "" when nothing.
std::string factorialWords(int n)
{
    if (n < 0)
        return "the factorial of a negative number, written as a message and -1";
    // 12! = 479001600 fits a signed 32-bit integer, 13! = 6227020800 does not.
    if (n <= 12)
        return "";
    // 34! holds 17 + 8 + 4 + 2 + 1 = 32 factors of 2, while 33! holds 31 and so still has one bit
    // set in its low 32.
    if (n >= 34)
        return "the 32-bit wrap of " + std::to_string(n) + "!, whose low 32 bits are 0 (it has 32 and more "
               "factors of 2)";
    // 13! for example becomes 6227020800 - 4294967296 = 1932053504.
    return "the 32-bit wrap of " + std::to_string(n) + "!, its low 32 bits read as signed";
}

// The number read, when the dialog's 32-bit integer is not its truncation.
std::string rangeNote(double v)
{
    // The conversion also gives -2147483648 for numbers that truly truncate to it; the range test
    // leaves those without a note.
    if (toInt32(v) == -2147483647 - 1 && !(v > -2147483649.0 && v < 2147483648.0))
        return "; the number read, " + shortText(v) + ", lies beyond the 32-bit range and is taken as "
               "-2147483648";
    return "";
}

void factorialDialog(Dialog& dialog, Lines& lines)
{
    const double v = dialog.readDouble();
    const int n = toInt32(v);
    const double m = dialog.written('i');
    std::string cause = factorialWords(n);
    // Empty words mean n from 0 to 12, where nothing wraps.
    if (cause.empty())
        cause = "n! in 32-bit arithmetic, exact up to 12!";
    // The truth works from the number as read, not from n, so an input beyond 32 bits is still set
    // beside its own factorial.
    lines.push_back({"Factorial of n", {m, Type::int_}, [v] { return factorialTruth(v); },
                     cause + rangeNote(v) + dialog.readNote()});
}

// The words for a quotient of wrapped factorials: which of them wrap, and
// what becomes of the quotient.
std::string countWords(int n, int r, bool choose, double printed)
{
    // The difference is taken in 64 bits, where it cannot overflow, and again with unsigned 32-bit
    // wrapping. For n = -2147483648, r = 1 they are -2147483649 and 2147483647, and the mismatch
    // is reported.
    const long long below = static_cast<long long>(n) - r;
    const int wrappedBelow = static_cast<int>(static_cast<std::uint32_t>(n) - static_cast<std::uint32_t>(r));
    std::string parts;
    // Joins the remarks with semicolons and drops empty ones, so factorialWords can be called
    // without first asking whether it has something to say.
    auto add = [&parts](const std::string& s) {
        if (s.empty())
            return;
        parts += parts.empty() ? s : "; " + s;
    };
    add(factorialWords(n));
    if (below != wrappedBelow)
        add("n - r wraps to " + std::to_string(wrappedBelow) + " in 32 bits");
    if (below < 0 || below != wrappedBelow)
        add(factorialWords(wrappedBelow));
    else if (wrappedBelow > 12)
        add(factorialWords(wrappedBelow));
    // When r equals n - r, as in 30 choose 15, the remark on that factorial is already there and
    // is not repeated. r matters only for nCr, since nPr does not divide by r!.
    if (choose && r > 12 && r != wrappedBelow)
        add(factorialWords(r));
    if (choose && r < 0)
        add(factorialWords(r));
    std::string what = choose ? "n!/((n-r)! r!) in 32-bit arithmetic, the quotient truncated"
                              : "n!/(n-r)! in 32-bit arithmetic, the quotient truncated";
    if (printed == -1 && !parts.empty())
        parts += "; a wrapped divisor of 0 is written as a message and -1";
    return parts.empty() ? what : what + "; " + parts;
}

template <bool Choose>
void countDialog(Dialog& dialog, Lines& lines)
{
    const double vn = dialog.readDouble();
    const double vr = dialog.readDouble();
    const double m = dialog.written('i');
    // The 32-bit values serve the words only; countTruth gets the doubles as read.
    const int n = toInt32(vn);
    const int r = toInt32(vr);
    lines.push_back({Choose ? "nCr" : "nPr", {m, Type::int_}, [vn, vr] { return countTruth(vn, vr, Choose); },
                     countWords(n, r, Choose, m) + rangeNote(vn) + rangeNote(vr) + dialog.readNote()});
}

} // namespace

// Returns the model for a button's label, or a null pointer when no row matches. The comparison is
// by content and must match the label exactly.
Model arithmeticModel(std::string_view label)
{
    for (std::size_t i = 0; i < std::size(arithmetic); ++i)
        if (label == arithmetic[i].label)
            return arithmeticModels[i];
    return nullptr;
}

Model functionModel(std::string_view label)
{
    for (std::size_t i = 0; i < std::size(functions); ++i)
        if (label == functions[i].label)
            return functionModels[i];
    // The two functions of two numbers do not fit the one-argument rows of the table, so they are
    // matched by hand after it.
    if (label == "x^n")
        return powerDialog;
    if (label == "|x|")
        return modulusDialog;
    return nullptr;
}

// Gives the dialog, which is local to this source file, a name that other files can link to.
void factorialModel(Dialog& dialog, Lines& lines)
{
    factorialDialog(dialog, lines);
}

void nprModel(Dialog& dialog, Lines& lines)
{
    // false leaves out the division by r!, which gives the ordered count: 20 for 5 and 2.
    countDialog<false>(dialog, lines);
}

void ncrModel(Dialog& dialog, Lines& lines)
{
    // true divides by r! as well: 10 for 5 and 2.
    countDialog<true>(dialog, lines);
}

} // namespace accuracy
