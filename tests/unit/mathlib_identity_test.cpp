// The library's series stop early, once no later term can change the sum.
// These tests hold them against the literal full-length loops of
// tools/reference/mathlib_reference.h and demand identical bits (for a
// not-a-number, a not-a-number), over edge, domain-boundary and random
// arguments.
#include "common/console.h"
#include "common/int32.h"
#include "mathlib/elementary.h"
#include "tools/reference/mathlib_reference.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

using Limits = std::numeric_limits<double>;
constexpr double inf = Limits::infinity();

double fromBits(std::uint64_t b) { return std::bit_cast<double>(b); }
std::uint64_t bitsOf(double v) { return std::bit_cast<std::uint64_t>(v); }

std::string describe(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g (0x%016llx)", v,
                  static_cast<unsigned long long>(bitsOf(v)));
    return text;
}

// A fixed-seed generator whose values do not depend on the library's
// distributions.
class Random {
public:
    std::uint64_t next()
    {
        state += 0x9e3779b97f4a7c15ULL;
        std::uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // Uniform in [lo, hi).
    double uniform(double lo, double hi)
    {
        double u = static_cast<double>(next() >> 11) * 0x1p-53;
        return lo + (hi - lo) * u;
    }
    // Random sign and a magnitude spread evenly over the binary exponents
    // from 2^lo to 2^hi.
    double spread(int lo, int hi)
    {
        double m = 1 + static_cast<double>(next() >> 12) * 0x1p-52;
        int e = lo + static_cast<int>(next() % static_cast<std::uint64_t>(hi - lo + 1));
        for (; e > 0; --e)
            m = m * 2;
        for (; e < 0; ++e)
            m = m / 2;
        return (next() & 1) ? -m : m;
    }
    // Any bit pattern: every exponent, subnormals, infinities, NaN payloads.
    double anyBits() { return fromBits(next()); }

private:
    std::uint64_t state = 0x5eed;
};

// Values that sit on the edges of every function here.
std::vector<double> commonEdges()
{
    const double values[] = {
        0, -0.0, Limits::denorm_min(), -Limits::denorm_min(), 1e-310, -1e-310,
        Limits::min(), -Limits::min(), 1e-300, -1e-300, 1e-160, 1e-20, -1e-20,
        1e-8, -1e-8, 0.5, -0.5, 1, -1, 2, -2, 10, -10, 100, 1e22, 1e23,
        Limits::max(), -Limits::max(), inf, -inf, Limits::quiet_NaN(),
        -Limits::quiet_NaN(), fromBits(0x7ff0000000000001ULL), fromBits(0xfff4000000000abcULL),
    };
    return {std::begin(values), std::end(values)};
}

template <typename Short, typename Full>
void expectSameBits(const std::vector<double>& args, Short shortened, Full full)
{
    // Drops what the functions write (the cosine's "0") while they run.
    console::Redirect quiet("", false);
    for (double x : args) {
        double a = shortened(x);
        double b = full(x);
        // A not-a-number for a not-a-number, whatever its sign and payload:
        // an operation on two of them passes on one, which one is the
        // compiler's choice of operand order, and it chooses otherwise on
        // 32-bit x86 (the console writes every one as "nan").
        if (a != a && b != b)
            continue;
        ASSERT_EQ(bitsOf(a), bitsOf(b)) << "argument " << describe(x) << ": " << describe(a)
                                        << " against " << describe(b);
    }
}

TEST(SeriesIdentity, Exponential)
{
    std::vector<double> args = commonEdges();
    for (double v : {709.78, 709.79, 710.0, -709.78, -710.0, -714.0, -745.0, -746.0, 745.0,
                     -9.7, -13.0, -14.0, -20.0, -1000.0, 1000.0, 1e-5, -1e-5})
        args.push_back(v);
    Random r;
    for (int i = 0; i < 6000; ++i) {
        args.push_back(r.uniform(-800, 800));
        args.push_back(r.uniform(-2, 2));
        args.push_back(r.spread(-1074, 1023));
    }
    for (int i = 0; i < 1000; ++i)
        args.push_back(r.anyBits());
    expectSameBits(args, exponentialfn, reference::exponential);
}

TEST(SeriesIdentity, Logarithms)
{
    std::vector<double> args = commonEdges();
    // Around 1 (c close to 0), the powers of ten and the reduction's
    // boundary just above 0.1 and just above 1.
    for (double v : {1.0, 0.1, 0.01, 1e-3, 1e10, 1e100, 1e300, 1e-10, 1e-100, 1.00000001,
                     0.99999999, 0.9, 0.11, 1.1, 9.99999, 10.00001})
        args.push_back(v);
    for (int k = -40; k <= 40; ++k) {
        args.push_back(fromBits(bitsOf(1.0) + static_cast<std::uint64_t>(k)));
        args.push_back(fromBits(bitsOf(0.1) + static_cast<std::uint64_t>(k)));
        args.push_back(fromBits(bitsOf(10.0) + static_cast<std::uint64_t>(k)));
    }
    // The series stops early for 0 < x <= 1 and for every x > 1, so most
    // points lie there: plain, in the reduced range (0.1, 1], and with
    // c = 1 - b spread over all magnitudes.
    Random r;
    for (int i = 0; i < 2500; ++i) {
        args.push_back(r.uniform(0, 2));
        args.push_back(r.uniform(0.1, 1));
        double c = r.spread(-60, -1);
        args.push_back(1 - (c < 0 ? -c : c));
        double s = r.spread(-1074, 1023);
        args.push_back(s < 0 ? -s : s);
    }
    for (int i = 0; i < 300; ++i) {
        args.push_back(r.spread(-1074, 1023));  // half of them negative
        args.push_back(r.anyBits());
    }
    expectSameBits(args, lnfunction, reference::natural);
    expectSameBits(args, logarithmicfn, reference::common);
}

TEST(SeriesIdentity, Power)
{
    const double bases[] = {0, -0.0, 2, -2, 16, -8, 1e-6, 1e-320, 1e300, -1e300, 0.5, inf, -inf,
                            Limits::quiet_NaN()};
    const double exponents[] = {0, -0.0, 0.5, 3, -1, -2, 2, 1030, 0.333333, 2147483648.0,
                                -2147483648.0, 1e300, -inf, inf, Limits::quiet_NaN()};
    console::Redirect quiet("", false);
    for (double x : bases)
        for (double n : exponents)
            ASSERT_EQ(bitsOf(powerfunction(x, n)), bitsOf(reference::power(x, n)))
                << describe(x) << " to the " << describe(n);
    Random r;
    for (int i = 0; i < 300; ++i) {
        double x = r.spread(-60, 60);
        double n = (i % 2) ? r.uniform(-40, 40) : static_cast<double>(toInt32(r.uniform(-40, 40)));
        ASSERT_EQ(bitsOf(powerfunction(x, n)), bitsOf(reference::power(x, n)))
            << describe(x) << " to the " << describe(n);
    }
}

// Arguments for the arcsine and the arctangent: the whole of [-1, 1], its
// ends from both sides, a spread of small magnitudes and beyond.
std::vector<double> inverseArgs()
{
    std::vector<double> args = commonEdges();
    for (double v : {0.9997, 0.9998, 0.9999, 0.99999, -0.99999, 0.999999999, 1.0000001, -1.0000001,
                     1e300, -1e300})
        args.push_back(v);
    for (int k = 1; k <= 40; ++k) {
        args.push_back(fromBits(bitsOf(1.0) - static_cast<std::uint64_t>(k)));
        args.push_back(fromBits(bitsOf(-1.0) - static_cast<std::uint64_t>(k)));
        args.push_back(fromBits(bitsOf(1.0) + static_cast<std::uint64_t>(k)));
        args.push_back(fromBits(bitsOf(-1.0) + static_cast<std::uint64_t>(k)));
    }
    Random r;
    for (int i = 0; i < 1500; ++i) {
        args.push_back(r.uniform(-1, 1));
        args.push_back(r.spread(-1074, 0));
    }
    for (int i = 0; i < 300; ++i) {
        args.push_back(r.uniform(-50, 50));
        args.push_back(r.anyBits());
    }
    return args;
}

TEST(SeriesIdentity, Arcsine)
{
    expectSameBits(inverseArgs(), sineinverse, reference::arcsine);
}

TEST(SeriesIdentity, Arctangent)
{
    expectSameBits(inverseArgs(), taninverse, reference::arctangent);
}

// Sine arguments: the edges, the multiples of 90 and their neighbours, the
// reduction's range up to and beyond 2^56, and random angles. Each full
// sine is ten million rounds, so their number is kept to a few hundred;
// MATHLIB_SINE_POINTS lowers it (the edges are always kept).
std::vector<double> sineArgs()
{
    std::vector<double> args = commonEdges();
    for (double v : {30.0, 45.0, 60.0, 89.0, 89.9, 89.9999999, 90.0000001, 179.999, 180.001,
                     1000000.0, 4503599627370496.0, 9007199254740993.0, 72057594037927936.0,
                     72057594037927944.0, 4.6e18, 4.7e18, 1e20, -1e20, 1e300})
        args.push_back(v);
    for (double m : {90.0, -90.0, 180.0, -180.0, 270.0, -270.0, 360.0, -360.0, 540.0, 720.0,
                     3600.0, 36000000.0}) {
        args.push_back(m);
        args.push_back(fromBits(bitsOf(m) + 1));
        args.push_back(fromBits(bitsOf(m) - 1));
    }
    std::size_t edges = args.size();
    Random r;
    for (int i = 0; i < 130; ++i)
        args.push_back(r.uniform(-720, 720));
    for (int i = 0; i < 60; ++i)
        args.push_back(r.spread(-30, 70));
    for (int i = 0; i < 20; ++i)
        args.push_back(r.anyBits());
    if (const char* limit = std::getenv("MATHLIB_SINE_POINTS")) {
        std::size_t extra = static_cast<std::size_t>(std::strtoul(limit, nullptr, 10));
        if (args.size() > edges + extra)
            args.resize(edges + extra);
    }
    return args;
}

// Split in shards so that the test runner can spread the full-length
// loops over several processes.
constexpr int sineShards = 6;

class SineIdentity : public testing::TestWithParam<int> {};

TEST_P(SineIdentity, SameBitsAsTheFullLoop)
{
    std::vector<double> all = sineArgs();
    std::vector<double> mine;
    for (std::size_t i = static_cast<std::size_t>(GetParam()); i < all.size(); i += sineShards)
        mine.push_back(all[i]);
    expectSameBits(mine, sinefunction, reference::sine);
}

INSTANTIATE_TEST_SUITE_P(Shards, SineIdentity, testing::Range(0, sineShards));

// The cosine reduces the angle itself and takes its sign from it; a few
// angles, large ones included, against two full sines each.
TEST(SeriesIdentity, CosineAndTangent)
{
    std::vector<double> args = {45, 90, -270, 135, 1e20, 4.7e18, -1e17, inf};
    expectSameBits(args, cosinefunction, reference::cosine);
    args.resize(3);
    expectSameBits(args, tangentfunction, reference::tangent);
}

} // namespace
