// The accuracy report's reference, against independent ways of getting the
// same figures: the C library's printf for the printed and held digits,
// MPFR's own decimal conversion for the error figures, the compiler's
// conversion for floats, and the exact solution for the linear systems'
// bounds.
#include "accuracy/line.h"
#include "accuracy/linear_system.h"
#include "accuracy/models.h"
#include "accuracy/reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <regex>
#include <string>

namespace {

using accuracy::Held;
using accuracy::Interval;
using accuracy::Line;
using accuracy::Type;

std::string printf6(double v)
{
    if (v != v)
        return "nan";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.6g", v);
    return buffer;
}

// Every digit of `count`, as the report shows more than six (with no point
// after the last digit of a whole number).
std::string printfAll(double v, int count)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%#.*g", count, v);
    std::string text = buffer;
    if (text.back() == '.')
        text.pop_back();
    return text;
}

// The two-digit figure of an exact value, by MPFR's own conversion.
std::string figure(mpfr_srcptr x, bool sign)
{
    mpfr_exp_t e = 0;
    char* s = mpfr_get_str(nullptr, &e, 10, 2, x, MPFR_RNDN);
    std::string digits = s;
    mpfr_free_str(s);
    const bool negative = digits[0] == '-';
    if (negative)
        digits.erase(0, 1);
    char exponent[32];
    std::snprintf(exponent, sizeof exponent, "e%c%02ld", e - 1 < 0 ? '-' : '+', static_cast<long>(e - 1 < 0 ? 1 - e : e - 1));
    return std::string(sign ? (negative ? "-" : "+") : "") + digits.substr(0, 1) + "." + digits.substr(1, 1) +
           exponent;
}

double random(std::mt19937_64& rng)
{
    double v;
    do
        v = std::bit_cast<double>(rng());
    while (v != v || v - v != 0);
    return v;
}

TEST(AccuracyPrinted, SixDigitsAsTheStandardStreamWritesThem)
{
    std::mt19937_64 rng(1);
    for (int i = 0; i < 200000; ++i) {
        const double v = std::bit_cast<double>(rng());
        ASSERT_EQ(accuracy::printed({v, Type::double_}), printf6(v)) << std::hexfloat << v;
    }
    // Both sides of six-digit ties and of the powers of ten.
    for (int e = -320; e <= 308; ++e) {
        for (double m : {1.0, 1.000005, 1.234565, 9.999995, 9.9999995, 5.0000005}) {
            double v = m * std::pow(10.0, e);
            for (int k = 0; k < 3; ++k, v = std::nextafter(v, HUGE_VAL)) {
                ASSERT_EQ(accuracy::printed({v, Type::double_}), printf6(v)) << std::hexfloat << v;
                ASSERT_EQ(accuracy::printed({-v, Type::double_}), printf6(-v)) << std::hexfloat << v;
            }
        }
    }
    for (double v : {0.0, -0.0, HUGE_VAL, -HUGE_VAL, std::bit_cast<double>(std::uint64_t(0x7ff8000000000001)),
                     std::bit_cast<double>(std::uint64_t(0xfff8000000000000))})
        EXPECT_EQ(accuracy::printed({v, Type::double_}), printf6(v));
}

TEST(AccuracyFloat, RoundsAsTheConversionDoes)
{
    std::mt19937_64 rng(2);
    auto check = [](double v) {
        const double want = static_cast<float>(v);
        const double got = accuracy::toFloat(v);
        // (Not-a-number stays so; its payload is the implementation's.)
        if (want != want)
            ASSERT_NE(got, got) << std::hexfloat << v;
        else
            ASSERT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(want)) << std::hexfloat << v;
    };
    for (int i = 0; i < 200000; ++i)
        check(std::bit_cast<double>(rng()));
    // The range of floats, its subnormals, and halfway between floats.
    for (int i = 0; i < 200000; ++i) {
        const int e = static_cast<int>(rng() % 300) - 160;
        const double v = std::ldexp(1 + static_cast<double>(rng() % (1u << 30)) / (1u << 30), e);
        check(v);
        check(-v);
        const float f = static_cast<float>(v);
        check((static_cast<double>(f) + static_cast<double>(std::nextafter(f, 1e30f))) / 2);
    }
}

// The line of a held value and an exact true one.
std::string lineOf(double held, Type type, double truth)
{
    Line line{"x", {held, type}, [truth] { return Interval(truth); }, "cause"};
    return accuracy::format(line);
}

TEST(AccuracyLine, FiguresAreTheExactValuesCorrectlyRounded)
{
    std::mt19937_64 rng(3);
    const std::regex form(R"(calculator: x: printed (\S+?)( \(held (\S+)\))?, true (\S+), (relative|absolute) error )"
                          R"((\S+) \((\S+) ulp of a double\); cause\n)");
    mpfr_t h, t, d, q;
    mpfr_inits2(4096, h, t, d, q, nullptr);
    for (int i = 0; i < 20000; ++i) {
        const double truth = random(rng);
        // Held values near the true one, and a few far from it.
        const int steps = static_cast<int>(rng() % 40);
        double held = truth;
        for (int k = 0; k < steps; ++k)
            held = std::nextafter(held, rng() % 2 ? HUGE_VAL : -HUGE_VAL);
        if (rng() % 8 == 0)
            held = truth * (1 + static_cast<double>(rng() % 1000) / 997);
        if (held == truth || held - held != 0 || truth == 0)
            continue;
        const std::string text = lineOf(held, Type::double_, truth);
        std::smatch m;
        ASSERT_TRUE(std::regex_match(text, m, form)) << text;
        EXPECT_EQ(m[1].str(), printf6(held)) << text;
        const std::string shown = m[4].str();
        // The digits shown: six as printed, or every digit of more.
        int count = 6;
        if (m[2].matched) {
            // Its significant digits: those before the exponent, leading
            // zeros left out.
            std::string digits;
            for (char c : shown.substr(0, shown.find('e')))
                if (c >= '0' && c <= '9')
                    digits += c;
            count = static_cast<int>(digits.size() - digits.find_first_not_of('0'));
            EXPECT_EQ(shown, printfAll(truth, count)) << text;
            EXPECT_EQ(m[3].str(), printfAll(held, count)) << text;
            EXPECT_EQ(printfAll(held, count - 1), printfAll(truth, count - 1)) << "they agree one digit less: " << text;
            EXPECT_NE(printfAll(held, count), printfAll(truth, count)) << text;
        } else {
            EXPECT_EQ(shown, printf6(truth)) << text;
            EXPECT_NE(printf6(held), printf6(truth)) << "the six agree, with no more digits: " << text;
        }
        mpfr_set_d(h, held, MPFR_RNDN);
        mpfr_set_d(t, truth, MPFR_RNDN);
        mpfr_sub(d, h, t, MPFR_RNDN);
        mpfr_div(q, d, t, MPFR_RNDN);  // far more bits than two digits need: the tie cases are exact
        EXPECT_EQ(m[6].str(), figure(q, true)) << text;
        // The ulp of a double in the true value's binade.
        long e = static_cast<long>(mpfr_get_exp(t)) - 53;
        if (e < -1074)
            e = -1074;
        mpfr_abs(d, d, MPFR_RNDN);
        mpfr_div_2si(d, d, e, MPFR_RNDN);
        EXPECT_EQ(m[7].str(), figure(d, false)) << text;
    }
    mpfr_clears(h, t, d, q, nullptr);
}

TEST(AccuracyLine, TiesOfTheFiguresGoToEven)
{
    // 4.5 against 4 is 0.125 exactly: two digits 1.2, the even one.
    EXPECT_NE(lineOf(4.5, Type::double_, 4).find("relative error +1.2e-01"), std::string::npos)
        << lineOf(4.5, Type::double_, 4);
    EXPECT_NE(lineOf(3.5, Type::double_, 4).find("relative error -1.2e-01"), std::string::npos);
    EXPECT_NE(lineOf(4.75, Type::double_, 4).find("relative error +1.9e-01"), std::string::npos);
    // 1/1024 to six digits is a tie: 0.000976562 (even), as printf has it.
    EXPECT_NE(lineOf(0.0009765625, Type::double_, 0.0009765625).find("true 0.000976562, no error"),
              std::string::npos);
}

// A system of floats, its exact solution, and the bounds at each level.
struct System {
    int n;
    std::vector<double> a, b;
};

System randomSystem(std::mt19937_64& rng, int n, bool dominant, bool hilbert)
{
    System s{n, std::vector<double>(static_cast<std::size_t>(n * n)), std::vector<double>(static_cast<std::size_t>(n))};
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            double v = hilbert ? 1.0 / (i + j + 1) : static_cast<double>(static_cast<int>(rng() % 2001) - 1000) / 97;
            if (dominant && i == j)
                v += 100 * n;
            s.a[static_cast<std::size_t>(i * n + j)] = static_cast<float>(v);
        }
        s.b[static_cast<std::size_t>(i)] = static_cast<float>(static_cast<double>(static_cast<int>(rng() % 201) - 100) / 7);
    }
    return s;
}

TEST(AccuracyLinearSystem, EveryBoundHoldsTheExactSolution)
{
    std::mt19937_64 rng(4);
    for (int trial = 0; trial < 60; ++trial) {
        const int n = 1 + static_cast<int>(rng() % 12);
        const System s = randomSystem(rng, n, trial % 3 == 0, trial % 5 == 4 && n <= 6);
        accuracy::LinearSystem system(n, s.a, s.b);
        accuracy::setPrecision(4096);
        std::vector<Interval> exact;
        for (int i = 0; i < n; ++i)
            exact.push_back(system.component(i));
        ASSERT_EQ(system.rounds(), -1);
        if (!exact[0].ok())
            continue;  // singular
        for (int level = 0; level < 3; ++level) {
            accuracy::setPrecision(128 << level);
            for (int i = 0; i < n; ++i) {
                const Interval bound = system.component(i);
                if (system.rounds() < 0)
                    continue;  // no bound for this system: the exact solve
                EXPECT_EQ(system.rounds(), level);
                EXPECT_TRUE(mpfr_lessequal_p(bound.lo, exact[i].lo) && mpfr_lessequal_p(exact[i].hi, bound.hi))
                    << "trial " << trial << ", level " << level << ", component " << i;
                // And, for a well-conditioned system (the dominant ones),
                // narrow: as narrow as each level's refinement leaves it.
                mpfr_t width;
                mpfr_init2(width, 64);
                mpfr_sub(width, bound.hi, bound.lo, MPFR_RNDU);
                mpfr_div(width, width, exact[i].lo, MPFR_RNDU);
                mpfr_abs(width, width, MPFR_RNDU);
                if (trial % 3 == 0) {
                    EXPECT_LT(mpfr_get_d(width, MPFR_RNDU), level == 0 ? 1e-12 : 1e-28)
                        << "trial " << trial << ", level " << level << ", component " << i;
                }
                mpfr_clear(width);
            }
        }
    }
}

// The bound around an approximation chosen to test it: far off, for a
// system barely dominant (alpha near 1, where R r alone falls short of the
// error), or the exact solution rounded to doubles, whose residual in
// double is mostly rounding.
TEST(AccuracyLinearSystem, TheBoundHoldsAroundAnyApproximation)
{
    std::mt19937_64 rng(5);
    for (int trial = 0; trial < 200; ++trial) {
        const int n = 2 + static_cast<int>(rng() % 10);
        System s = randomSystem(rng, n, false, false);
        for (int i = 0; i < n; ++i) {
            double off = 0;
            for (int j = 0; j < n; ++j)
                if (j != i)
                    off += std::fabs(s.a[static_cast<std::size_t>(i * n + j)]);
            s.a[static_cast<std::size_t>(i * n + i)] = static_cast<float>(off * (1.02 + 0.1 * (trial % 3)) + 1e-3);
        }
        accuracy::LinearSystem system(n, s.a, s.b);
        accuracy::setPrecision(4096);
        std::vector<Interval> exact;
        for (int i = 0; i < n; ++i)
            exact.push_back(system.component(i));
        accuracy::setPrecision(128);
        std::vector<double> x(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            const double v = mpfr_get_d(exact[static_cast<std::size_t>(i)].lo, MPFR_RNDN);
            const double off = trial % 2 ? 1e-3 * (static_cast<double>(rng() % 2001) / 1000 - 1) : 0;
            x[static_cast<std::size_t>(i)] = v * (1 + off);
        }
        std::vector<Interval> bound;
        for (bool exactResidual : {false, true}) {
            ASSERT_TRUE(system.enclose(x, exactResidual, bound)) << "trial " << trial;
            for (int i = 0; i < n; ++i) {
                const Interval& b = bound[static_cast<std::size_t>(i)];
                const Interval& e = exact[static_cast<std::size_t>(i)];
                EXPECT_TRUE(mpfr_lessequal_p(b.lo, e.lo) && mpfr_lessequal_p(e.hi, b.hi))
                    << "trial " << trial << ", component " << i << (exactResidual ? ", exact residual" : "");
            }
        }
    }
}

TEST(AccuracyLinearSystem, SingularSystemsHaveNoSolution)
{
    // Twice the first row, and a zero column.
    for (const System& s : {System{2, {1, 2, 2, 4}, {1, 2}}, System{3, {1, 0, 2, 3, 0, 1, 4, 0, 5}, {1, 1, 1}}}) {
        accuracy::LinearSystem system(s.n, s.a, s.b);
        for (mpfr_prec_t p : {128, 256, 4096}) {
            accuracy::setPrecision(p);
            EXPECT_EQ(system.component(0).status, accuracy::Status::undefined);
        }
    }
}

} // namespace

// Transcripts written by hand in the documented form (reference.h): the
// numbers of a record taken one by one across its base64, and the records
// the reference cannot follow refused with one line.
TEST(AccuracyTranscript, RecordsInTheDocumentedForm)
{
    const std::string head = "calculator-transcript 1\nb Add(+)\nt Enter first number\n";
    const std::string sum = "calculator: Sum: printed 3, true 3, no error; the exact sum of the numbers read, "
                            "rounded to a double\n";
    const std::string lost = "calculator: the accuracy report cannot follow this run of Add(+)\n";
    const struct {
        std::string transcript, report;
    } cases[] = {
        // 1 and 2 in one record of two doubles, then 3 written.
        {head + "rd n AAAAAAAA8D8AAAAAAAAAQA==\nt Sum is\nwd AAAAAAAACEA=\n", sum},
        // The same reads a record each, the sum's write before its text.
        {head + "rd n AAAAAAAA8D8=\nrd n AAAAAAAAAEA=\nwd AAAAAAAACEA=\nt Sum is\n", sum},
        {head + "rd n AAAAAAAA8D8AAAAAAAAAQA==\n", lost},                          // no sum written
        {head + "rd n AAAAAAAA8D8=\nwd AAAAAAAACEA=\n", lost},                    // one read short
        {head + "rf n AACAPwAAAEA=\nwd AAAAAAAACEA=\n", lost},                    // floats, not doubles
        {head + "rd n AAAAAAAA8D8AAAAAAAAAQ*==\nwd AAAAAAAACEA=\n", lost},        // not base64
        {head + "rd n AAAAAAAA8D8AAAAAAAAAQA=\nwd AAAAAAAACEA=\n", lost},         // padding cut
        {head + "rd q AAAAAAAA8D8AAAAAAAAAQA==\nwd AAAAAAAACEA=\n", lost},        // no such outcome
        {head + "rd n AAAAAAAA8D8AAAAAAAAAQA==\nx Sum is\nwd AAAAAAAACEA=\n", lost}, // no such record
        {"calculator-transcript 1\n", ""},
        {"calculator-transcript 1\nb Cube\n", "calculator: the accuracy report knows no button 'Cube'\n"},
        {"calculator-transcript 2\nb Add(+)\n", "calculator: the accuracy report cannot read the record of this run\n"},
    };
    for (const auto& c : cases) {
        char* report = calculator_accuracy_report(c.transcript.c_str());
        ASSERT_NE(report, nullptr);
        EXPECT_EQ(report, c.report) << c.transcript;
        std::free(report);
    }
}
