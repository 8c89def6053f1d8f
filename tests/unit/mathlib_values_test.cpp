// Stated values of the elementary functions: exact bits where the value is
// exact, otherwise the printed six-digit form, and the text the functions
// write while computing.
#include "mathlib/elementary.h"

#include "common/console.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>

namespace {

using Limits = std::numeric_limits<double>;
constexpr double inf = Limits::infinity();
// It compares unequal even to itself, so an expected not-a-number is checked by its printed text
// or by its bits, not with a plain EXPECT_EQ on doubles.
constexpr double nan = Limits::quiet_NaN();
// The undefined-power result: the library's quiet not-a-number, whose bits
// are the processor's (0x7ff8000000000000 on most, 0x7ff7ffffffffffff on
// MIPS, whose quiet bit is the other way round).
const std::uint64_t undefinedPower = std::bit_cast<std::uint64_t>(Limits::quiet_NaN());

// Comparing bits separates +0 (all bits zero) from -0 (top bit set) and lets a not-a-number equal
// another with the same bits.
std::uint64_t bitsOf(double v) { return std::bit_cast<std::uint64_t>(v); }

// What running f writes on standard output.
std::string written(const std::function<void()>& f)
{
    // The redirect must be in place before f runs and must still exist when the text is taken. The
    // returned string is made before the destructor runs.
    console::Redirect redirect;
    f();
    return redirect.output();
}

// The value as a dialog prints it.
std::string printed(double v)
{
    // Going through console::number means a change in how it formats values shows up here as well
    // as in the mathematics. A result of 8.00000000014 still prints as "8".
    return written([v] { console::number(v); });
}

// The format must hold a single conversion that takes a double; the callers use it where six
// digits would hide a deviation.
std::string digits(const char* format, double v)
{
    // The longest text here, "%.17g" of a negative value with a three-digit exponent, takes 24
    // characters. snprintf would cut a longer one rather than overrun.
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// A call, its expected value and the text it must write ("" for none).
struct Row {
    // A label for failure messages; it is not evaluated, so it has to be kept in step with f by
    // hand.
    const char* call;
    std::function<double()> f;
    const char* value;  // printed form
    // A row that leaves this out still demands silence: unexpected output from the function fails
    // it.
    const char* text = "";
};

// The tables name the row type in each entry because a bare literal 0 could start either struct's
// value, as a null pointer or as a double, and so would not choose between the two check
// overloads.
struct ExactRow {
    const char* call;
    std::function<double()> f;
    // A plain 0 here means +0, so a function that returns -0 fails the row; a negative zero has to
    // be written as -0.0.
    double value;  // compared bit for bit
    const char* text = "";
};

void check(std::initializer_list<Row> rows)
{
    for (const Row& row : rows) {
        double r = 0;
        // The call happens once, inside the capture, and hands its result out through r. The text
        // and the value therefore come from the same run, and this line has to precede the
        // comparison of r.
        EXPECT_EQ(written([&] { r = row.f(); }), row.text) << row.call;
        EXPECT_EQ(printed(r), row.value) << row.call;
    }
}

void check(std::initializer_list<ExactRow> rows)
{
    for (const ExactRow& row : rows) {
        double r = 0;
        EXPECT_EQ(written([&] { r = row.f(); }), row.text) << row.call;
        // gtest would show the two bit patterns as large integers, so the message adds the result
        // with 17 digits, enough to identify a double.
        EXPECT_EQ(bitsOf(r), bitsOf(row.value)) << row.call << " gave " << digits("%.17g", r);
    }
}

TEST(Exponential, StatedValues)
{
    check({ExactRow{"e^0", [] { return exponentialfn(0); }, 1}});
    // e^710 is about 2.2e308, above the largest double (about 1.8e308), hence inf. For e^-1000 the
    // terms 1000^k/k! of an alternating series also pass that limit, with both signs, and inf -
    // inf is nan.
    check({
        Row{"e^1", [] { return exponentialfn(1); }, "2.71828"},
        Row{"e^-1", [] { return exponentialfn(-1); }, "0.367879"},
        Row{"e^-10", [] { return exponentialfn(-10); }, "4.53999e-05"},
        Row{"e^-13", [] { return exponentialfn(-13); }, "2.26033e-06"},
        Row{"e^709", [] { return exponentialfn(709); }, "8.21841e+307"},
        Row{"e^710", [] { return exponentialfn(710); }, "inf"},
        Row{"e^-1000", [] { return exponentialfn(-1000); }, "nan"},
    });
    // No range reduction: the alternating sum at -20 is far from e^-20.
    double r = exponentialfn(-20);
    // The conditional is a hand-written absolute difference. The bound is nearly half of e^-20
    // itself and works as a minimum, so a more accurate exponential would fail here; a nan result
    // fails too.
    EXPECT_GT(r - 2.061153622438558e-09 > 0 ? r - 2.061153622438558e-09 : 2.061153622438558e-09 - r,
              1e-9);
}

TEST(Logarithms, StatedValues)
{
    // ln 10 is expected as exactly the literal 2.302585093, not as the double nearest the true
    // 2.302585092994046.
    check({
        ExactRow{"ln 1", [] { return lnfunction(1); }, 0},
        ExactRow{"ln 10", [] { return lnfunction(10); }, 2.302585093},
        ExactRow{"ln +inf", [] { return lnfunction(inf); }, inf},
        ExactRow{"ln -1", [] { return lnfunction(-1); }, -inf},
        ExactRow{"log 100", [] { return logarithmicfn(100); }, 2},
        ExactRow{"log 1000", [] { return logarithmicfn(1000); }, 3},
        ExactRow{"log +inf", [] { return logarithmicfn(inf); }, inf},
        ExactRow{"log -1", [] { return logarithmicfn(-1); }, -inf},
    });
    // ln 0 and ln 1e-10 share one printed value, and log 0 follows from it: -9.78761 / 2.302585093
    // is about -4.2507. Changing the logarithm for small arguments moves these rows and others
    // derived from them, such as arctanh -1.
    check({
        Row{"ln 2", [] { return lnfunction(2); }, "0.693147"},
        Row{"ln 0.001", [] { return lnfunction(0.001); }, "-6.90775"},
        Row{"ln 0.0001", [] { return lnfunction(0.0001); }, "-8.99099"},
        Row{"ln 0", [] { return lnfunction(0); }, "-9.78761"},
        Row{"ln 1e-10", [] { return lnfunction(1e-10); }, "-9.78761"},
        Row{"ln 1.00000001", [] { return lnfunction(1.00000001); }, "1.0006e-08"},
        Row{"ln nan", [] { return lnfunction(nan); }, "nan"},
        Row{"log 0.1", [] { return logarithmicfn(0.1); }, "-1"},
        Row{"log 0", [] { return logarithmicfn(0); }, "-4.2507"},
    });
    // The true value begins 0.6931471805599, so the stated one is about 6e-12 higher. Six printed
    // digits cannot show that, yet the power tests below depend on it.
    EXPECT_EQ(digits("%.13g", lnfunction(2)), "0.6931471805659");
    // Repeated multiplication gives exact inputs up to 1e22, the last power of ten a double holds
    // exactly. The loop stops there because the comparison with k allows no tolerance.
    double power = 1;
    for (int k = 0; k <= 22; ++k, power = power * 10)
        EXPECT_EQ(logarithmicfn(power), k) << "log of 1e" << k;
}

TEST(Power, StatedValues)
{
    check({
        ExactRow{"0^2", [] { return powerfunction(0, 2); }, 0},
        ExactRow{"5^0", [] { return powerfunction(5, 0); }, 1},
        ExactRow{"(-3)^0", [] { return powerfunction(-3, 0); }, 1},
        ExactRow{"2^1030", [] { return powerfunction(2, 1030); }, inf},
        ExactRow{"sqrt 0", [] { return powerfunction(0, 0.5); }, 0},
        ExactRow{"(+inf)^0.5", [] { return powerfunction(inf, 0.5); }, inf},
    });
    // A negative base with a whole exponent takes its sign from the exponent's parity: (-2)^3 is
    // -8, (-2)^2 is 4, and (-2)^-1 is -0.5.
    check({
        Row{"2^3", [] { return powerfunction(2, 3); }, "8"},
        Row{"(-2)^3", [] { return powerfunction(-2, 3); }, "-8"},
        Row{"(-2)^2", [] { return powerfunction(-2, 2); }, "4"},
        Row{"(-2)^-2", [] { return powerfunction(-2, -2); }, "0.25"},
        Row{"(-2)^-1", [] { return powerfunction(-2, -1); }, "-0.5"},
        Row{"16^0.5", [] { return powerfunction(16, 0.5); }, "4"},
        Row{"2^0.5", [] { return powerfunction(2, 0.5); }, "1.41421"},
        Row{"(1e-6)^0.5", [] { return powerfunction(1e-6, 0.5); }, "0.00753034"},
    });
    // The excess follows from the logarithm's: 3 * 6e-12 in the exponent is a relative 1.8e-11,
    // and 8 times that is about 1.4e-10.
    EXPECT_EQ(digits("%.12g", powerfunction(2, 3)), "8.00000000014");
    // 2^1000 goes through the logarithm too: off in the ninth digit.
    double relative = (powerfunction(2, 1000) - 0x1p1000) / 0x1p1000;
    // The same 6e-12 multiplied by 1000 gives a relative error near 6e-9, which lies between the
    // two bounds. The lower bound makes a more exact result fail as well.
    EXPECT_GT(relative, 1e-9);
    EXPECT_LT(relative, 1e-8);

    // With base -2, the exponents 2147483648 and -2147483649 lie one step outside the 32-bit
    // integer range at either end, so they are expected to be undefined although they are whole
    // numbers.
    const struct {
        double x, n;
    } undefined[] = {{-2, 0.5},  {0, 0},   {0, -1}, {-2, 2147483648.0}, {-8, 0.333333},
                     {nan, 2},   {-2, nan}, {0, nan}, {-2, -2147483649.0}, {-inf, 0.5}};
    for (const auto& u : undefined)
        EXPECT_EQ(bitsOf(powerfunction(u.x, u.n)), undefinedPower) << u.x << " to the " << u.n;
}

TEST(Circular, RadianAndSine)
{
    // Arguments are in degrees. 390 is 360 + 30, and 1000000 is 2777 * 360 + 280, so its sine is
    // that of 280 degrees, -0.984808. 57.29577951308232 is 180 divided by pi.
    check({
        Row{"rad 180", [] { return radianfn(180); }, "3.14159"},
        Row{"rad 1", [] { return radianfn(1); }, "0.0174533"},
        Row{"rad 57.29577951308232", [] { return radianfn(57.29577951308232); }, "1"},
        Row{"sin 30", [] { return sinefunction(30); }, "0.5"},
        Row{"sin 390", [] { return sinefunction(390); }, "0.5"},
        Row{"sin 90", [] { return sinefunction(90); }, "1"},
        Row{"sin -90", [] { return sinefunction(-90); }, "-1"},
        Row{"sin 270", [] { return sinefunction(270); }, "-1"},
        Row{"sin 1000000", [] { return sinefunction(1000000); }, "-0.984808"},
        Row{"sin +inf", [] { return sinefunction(inf); }, "nan"},
    });
    // Every whole multiple of 180 is exactly +0, huge ones included.
    for (double x : {0.0, -0.0, 180.0, -180.0, 360.0, 540.0, 720.0, -720.0, 180 * 0x1p60,
                     -180 * 0x1p70, 360 * 0x1p900})
        EXPECT_EQ(bitsOf(sinefunction(x)), 0u) << x;
    // A unit or two in the last place.
    EXPECT_LE(bitsOf(0.5) - bitsOf(sinefunction(30)), 2u);
}

TEST(Circular, Cosine)
{
    // The cos 45 row expects a float literal widened to double, so the result must equal the float
    // nearest the square root of a half. The odd multiples of 90 must return +0 and also write
    // "0".
    check({
        ExactRow{"cos 0", [] { return cosinefunction(0); }, 1},
        ExactRow{"cos 360", [] { return cosinefunction(360); }, 1},
        ExactRow{"cos 60", [] { return cosinefunction(60); }, 0.5},
        ExactRow{"cos 120", [] { return cosinefunction(120); }, -0.5},
        ExactRow{"cos 180", [] { return cosinefunction(180); }, -1},
        ExactRow{"cos 45", [] { return cosinefunction(45); }, 0.70710677f},
        ExactRow{"cos 90", [] { return cosinefunction(90); }, 0, "0"},
        ExactRow{"cos -90", [] { return cosinefunction(-90); }, 0, "0"},
        ExactRow{"cos 270", [] { return cosinefunction(270); }, 0, "0"},
        ExactRow{"cos 450", [] { return cosinefunction(450); }, 0, "0"},
        ExactRow{"cos -270", [] { return cosinefunction(-270); }, 0, "0"},
    });
    // cos 88 prints as the true cosine; the stated figures then drift from it, with 0.0175601 at
    // 89 degrees against a true 0.0174524. These rows hold the function to its present results,
    // and tan 89 depends on them.
    check({
        Row{"cos 45", [] { return cosinefunction(45); }, "0.707107"},
        Row{"cos 88", [] { return cosinefunction(88); }, "0.0348995"},
        Row{"cos 88.5", [] { return cosinefunction(88.5); }, "0.0261787"},
        Row{"cos 89", [] { return cosinefunction(89); }, "0.0175601"},
        Row{"cos 89.9", [] { return cosinefunction(89.9); }, "0.00760699"},
        Row{"cos -inf", [] { return cosinefunction(-inf); }, "nan"},
    });
}

TEST(Circular, Tangent)
{
    // The signs follow from sine over cosine: at 90 and -270 it is 1 over +0, at -90 and 270 it is
    // -1 over +0, and at 180 it is +0 over -1, which gives -0. The text "0" is the one the cosine
    // writes at these angles.
    check({
        ExactRow{"tan 90", [] { return tangentfunction(90); }, inf, "0"},
        ExactRow{"tan -270", [] { return tangentfunction(-270); }, inf, "0"},
        ExactRow{"tan -90", [] { return tangentfunction(-90); }, -inf, "0"},
        ExactRow{"tan 270", [] { return tangentfunction(270); }, -inf, "0"},
        ExactRow{"tan 180", [] { return tangentfunction(180); }, -0.0},
    });
    // tan 89 is about 0.999848 / 0.0175601, the sine over the stated cosine, so it prints 56.9387
    // where the true tangent is near 57.29.
    check({
        Row{"tan 45", [] { return tangentfunction(45); }, "1"},
        Row{"tan 60", [] { return tangentfunction(60); }, "1.73205"},
        Row{"tan 89", [] { return tangentfunction(89); }, "56.9387"},
    });
    // The float-precision cosine shows here: 0.70710678 over 0.70710677 (more exactly 0.707106769)
    // exceeds 1 by about 1.7e-8.
    EXPECT_EQ(digits("%.11g", tangentfunction(45)), "1.0000000171");
}

TEST(InverseCircular, StatedValues)
{
    // Outside -1 to 1 the arcsine is 0. The arccosine rows all equal 90 minus the arcsine, so
    // arccos 2 is 90 rather than an error value.
    check({
        ExactRow{"arcsin 1", [] { return sineinverse(1); }, 90},
        ExactRow{"arcsin -1", [] { return sineinverse(-1); }, -90},
        ExactRow{"arcsin 2", [] { return sineinverse(2); }, 0},
        ExactRow{"arcsin -2", [] { return sineinverse(-2); }, 0},
        ExactRow{"arccos 1", [] { return cosineinverse(1); }, 0},
        ExactRow{"arccos -1", [] { return cosineinverse(-1); }, 180},
        ExactRow{"arccos 0", [] { return cosineinverse(0); }, 90},
        ExactRow{"arccos 2", [] { return cosineinverse(2); }, 90},
        ExactRow{"arctan 1", [] { return taninverse(1); }, 45},
        ExactRow{"arctan -1", [] { return taninverse(-1); }, -45},
        ExactRow{"arctan 0", [] { return taninverse(0); }, 0},
        ExactRow{"arctan 1e300", [] { return taninverse(1e300); }, 90},
        ExactRow{"arctan -inf", [] { return taninverse(-inf); }, -90},
    });
    // arctan 0.99999 prints slightly more than the exact 45 stated for arctan 1, so callers cannot
    // count on results rising steadily near 1.
    check({
        Row{"arcsin 0.5", [] { return sineinverse(0.5); }, "30"},
        Row{"arcsin -0.5", [] { return sineinverse(-0.5); }, "-30"},
        Row{"arcsin 0.9", [] { return sineinverse(0.9); }, "64.1581"},
        Row{"arcsin 0.9998", [] { return sineinverse(0.9998); }, "88.8535"},
        Row{"arcsin 0.9999", [] { return sineinverse(0.9999); }, "89.1828"},
        Row{"arcsin nan", [] { return sineinverse(nan); }, "nan"},
        Row{"arccos 0.5", [] { return cosineinverse(0.5); }, "60"},
        Row{"arctan 0.5", [] { return taninverse(0.5); }, "26.5651"},
        Row{"arctan 2", [] { return taninverse(2); }, "63.4349"},
        Row{"arctan -10", [] { return taninverse(-10); }, "-84.2894"},
        Row{"arctan 0.99999", [] { return taninverse(0.99999); }, "45.0009"},
        Row{"arctan nan", [] { return taninverse(nan); }, "nan"},
    });
}

TEST(Hyperbolic, StatedValues)
{
    check({
        ExactRow{"sinh 0", [] { return sinhfunction(0); }, 0},
        ExactRow{"cosh 0", [] { return coshfunction(0); }, 1},
        ExactRow{"tanh 0", [] { return tanhfunction(0); }, 0},
        ExactRow{"arcsinh 0", [] { return sinhinversefn(0); }, 0},
        ExactRow{"arccosh 1", [] { return coshinversefn(1); }, 0},
        ExactRow{"arctanh 0", [] { return tanhinversefunction(0); }, 0},
        ExactRow{"arctanh 1", [] { return tanhinversefunction(1); }, inf},
    });
    // sinh 710 would fit a double after halving, but e^710 overflows first, so it is inf; tanh 710
    // becomes inf over inf, a nan. arctanh -1 is half of the stated ln 0, -9.78761 / 2, and
    // arctanh 2 takes the logarithm of a negative number, which is -inf.
    check({
        Row{"sinh 1", [] { return sinhfunction(1); }, "1.1752"},
        Row{"sinh -1", [] { return sinhfunction(-1); }, "-1.1752"},
        Row{"sinh 710", [] { return sinhfunction(710); }, "inf"},
        Row{"sinh -710", [] { return sinhfunction(-710); }, "-inf"},
        Row{"sinh 720", [] { return sinhfunction(720); }, "nan"},
        Row{"cosh 1", [] { return coshfunction(1); }, "1.54308"},
        Row{"cosh 710", [] { return coshfunction(710); }, "inf"},
        Row{"cosh -720", [] { return coshfunction(-720); }, "nan"},
        Row{"tanh 1", [] { return tanhfunction(1); }, "0.761594"},
        Row{"tanh 10", [] { return tanhfunction(10); }, "1"},
        Row{"tanh 710", [] { return tanhfunction(710); }, "nan"},
        Row{"arcsinh 1", [] { return sinhinversefn(1); }, "0.881374"},
        Row{"arcsinh -1", [] { return sinhinversefn(-1); }, "-0.881374"},
        Row{"arcsinh 10", [] { return sinhinversefn(10); }, "2.99822"},
        Row{"arcsinh 1e6", [] { return sinhinversefn(1e6); }, "14.5087"},
        Row{"arcsinh -1000", [] { return sinhinversefn(-1000); }, "-7.59972"},
        Row{"arcsinh -1e6", [] { return sinhinversefn(-1e6); }, "-9.43089"},
        Row{"arccosh 2", [] { return coshinversefn(2); }, "1.31696"},
        Row{"arccosh 10", [] { return coshinversefn(10); }, "2.99322"},
        Row{"arccosh 0.5", [] { return coshinversefn(0.5); }, "nan"},
        Row{"arccosh 0", [] { return coshinversefn(0); }, "nan"},
        Row{"arccosh -1", [] { return coshinversefn(-1); }, "-inf"},
        Row{"arccosh -2", [] { return coshinversefn(-2); }, "-inf"},
        Row{"arccosh -5", [] { return coshinversefn(-5); }, "-inf"},
        Row{"arccosh -1000", [] { return coshinversefn(-1000); }, "-47.7513"},
        Row{"arctanh 0.5", [] { return tanhinversefunction(0.5); }, "0.549306"},
        Row{"arctanh -0.5", [] { return tanhinversefunction(-0.5); }, "-0.549306"},
        Row{"arctanh 0.9", [] { return tanhinversefunction(0.9); }, "1.47222"},
        Row{"arctanh 0.99", [] { return tanhinversefunction(0.99); }, "2.64665"},
        Row{"arctanh -1", [] { return tanhinversefunction(-1); }, "-4.8938"},
        Row{"arctanh 2", [] { return tanhinversefunction(2); }, "-inf"},
    });
}

// No newline ends the message, so repeated messages follow each other directly and the comparison
// must not expect a separator.
const char negativeMessage[] = "Bad input. Factorial of a negative no. is not defined";
const char countMessage[] = "Bad input. The count is too large for 32-bit integers";

// Builds the text of k messages in a row; k = 0 gives the empty string, which demands that nothing
// be written.
std::string times(int k, const char* s)
{
    std::string all;
    for (int i = 0; i < k; ++i)
        all += s;
    return all;
}

TEST(Counting, Factorial)
{
    // Results are the low 32 bits of the product. 13! is 6227020800, less 4294967296 gives
    // 1932053504. 32! has 31 factors of two, which leaves just the sign bit; 34 adds one more, and
    // from there the result stays 0.
    const int min = std::numeric_limits<int>::min();
    const struct {
        int n, value;
        int messages;
    } rows[] = {
        {0, 1, 0},           {1, 1, 0},      {5, 120, 0},    {12, 479001600, 0},
        {13, 1932053504, 0}, {17, -288522240, 0}, {32, min, 0}, {33, min, 0},
        {34, 0, 0},          {35, 0, 0},     {2147483647, 0, 0}, {-1, -1, 1},
        {-5, -1, 1},         {min, -1, 1},
    };
    for (const auto& row : rows) {
        int r = 0;
        EXPECT_EQ(written([&] { r = factorial(row.n); }), times(row.messages, negativeMessage))
            << row.n;
        EXPECT_EQ(r, row.value) << row.n;
    }
}

TEST(Counting, PermutationsAndCombinations)
{
    // The quotients use the wrapped factorials: 13P2 is 1932053504 / 39916800, cut to 48, and 13C2
    // halves it to 24. For 40C20, 20! has 18 factors of two, so its square has 36 and wraps to 0,
    // although 20! alone does not; that is why 40P20 is 0 without a message.
    const int min = std::numeric_limits<int>::min();
    const struct {
        int n, r;
        int permutations;
        // A std::string rather than a pointer, because times returns a temporary that a pointer
        // would outlive.
        std::string permutationText;
        int combinations;
        std::string combinationText;
    } rows[] = {
        {5, 2, 20, "", 10, ""},
        {5, 0, 1, "", 1, ""},
        {5, 5, 120, "", 1, ""},
        {10, 3, 720, "", 120, ""},
        {12, 6, 665280, "", 924, ""},
        {13, 2, 48, "", 24, ""},
        // r above n: the factorial of the negative difference is -1.
        {3, 5, -6, negativeMessage, 0, negativeMessage},
        {6, -1, 0, "", 0, negativeMessage},
        {-2, -1, 1, times(2, negativeMessage), -1, times(3, negativeMessage)},
        // -2147483648 / -1 wraps; for nCr the divisor wraps to -2147483648.
        {32, 33, min, negativeMessage, 1, negativeMessage},
        // Divisors that wrap to 0.
        {40, 3, -1, countMessage, -1, countMessage},
        {40, 20, 0, "", -1, countMessage},
    };
    for (const auto& row : rows) {
        int p = 0, c = 0;
        // Permutations and combinations are captured separately, since the number of messages
        // differs: for -2 and -1, nPr takes two negative factorials and nCr three.
        EXPECT_EQ(written([&] { p = npr(row.n, row.r); }), row.permutationText) << row.n << "P" << row.r;
        EXPECT_EQ(p, row.permutations) << row.n << "P" << row.r;
        EXPECT_EQ(written([&] { c = ncr(row.n, row.r); }), row.combinationText) << row.n << "C" << row.r;
        EXPECT_EQ(c, row.combinations) << row.n << "C" << row.r;
    }
}

TEST(ReciprocalAndModulus, StatedValues)
{
    const char zeroMessage[] = "bad inputs.Inverse of zero is not defined";
    // The -1 returned for zero is also the true inverse of -1, so the message is what tells them
    // apart. -0.0 needs its decimal point, as the integer -0 is plain 0.
    check({
        ExactRow{"1/4", [] { return inversefn(4); }, 0.25},
        ExactRow{"1/-2", [] { return inversefn(-2); }, -0.5},
        ExactRow{"1/0", [] { return inversefn(0); }, -1, zeroMessage},
        ExactRow{"1/-0", [] { return inversefn(-0.0); }, -1, zeroMessage},
        ExactRow{"|(0, 0)|", [] { return modulusfn(0, 0); }, 0},
    });
    // |(0.001, 0)| matches the (1e-6)^0.5 row of the power test, since 0.001 squared is 1e-6. For
    // 1e200 the square exceeds the double range, so the result is inf although the true modulus
    // would fit.
    check({
        Row{"1/3", [] { return inversefn(3); }, "0.333333"},
        Row{"1/inf", [] { return inversefn(inf); }, "0"},
        Row{"|(3, 4)|", [] { return modulusfn(3, 4); }, "5"},
        Row{"|(-3, 4)|", [] { return modulusfn(-3, 4); }, "5"},
        Row{"|(5, 12)|", [] { return modulusfn(5, 12); }, "13"},
        Row{"|(0.001, 0)|", [] { return modulusfn(0.001, 0); }, "0.00753034"},
        Row{"|(1e200, 0)|", [] { return modulusfn(1e200, 0); }, "inf"},
    });
    // The small excess vanishes in the printed "5" above, which is why the (3, 4) row compares
    // text and not bits.
    EXPECT_EQ(digits("%.12g", modulusfn(3, 4)), "5.00000000003");
}

} // namespace
