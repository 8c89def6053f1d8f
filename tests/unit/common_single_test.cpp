// toSingle, the one double-to-float store: the nearest float, ties to even;
// beyond the largest float the largest float up to the midpoint with 2^128,
// an infinity from the midpoint on; not-a-numbers stay not-a-numbers.
#include "common/single.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using F = std::numeric_limits<float>;

std::uint32_t bitsOf(float v)
{
    return std::bit_cast<std::uint32_t>(v);
}

TEST(ToSingle, NearestFloatTiesToEven)
{
    const struct {
        double value;
        float expected;
    } cases[] = {
        {0.0, 0.0f},
        {-0.0, -0.0f},
        {0.1, 0.1f},
        {1 + 0x1p-24, 1.0f},                      // halfway, to the even 1
        {1 + 0x1p-24 + 0x1p-52, 1 + 0x1p-23f},    // just above halfway
        {1 + 3 * 0x1p-24, 1 + 0x1p-22f},          // halfway, to the even neighbour above
        {0x1p-149, 0x1p-149f},                    // the smallest subnormal
        {0x1p-150, 0.0f},                         // halfway to it, to the even 0
        {0x1.8p-150, 0x1p-149f},
        {-0x1p-151, -0.0f},
        {3.4028234663852886e38, F::max()},        // the largest float itself
    };
    for (const auto& c : cases)
        EXPECT_EQ(bitsOf(toSingle(c.value)), bitsOf(c.expected)) << c.value;
}

TEST(ToSingle, BeyondTheLargestFloat)
{
    const double midpoint = 0x1.ffffffp127;  // between the largest float and 2^128
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        float expected;
    } cases[] = {
        {std::nextafter(static_cast<double>(F::max()), inf), F::max()},
        {std::nextafter(midpoint, 0.0), F::max()},
        {midpoint, F::infinity()},
        {0x1p128, F::infinity()},
        {std::numeric_limits<double>::max(), F::infinity()},
        {inf, F::infinity()},
        {-std::nextafter(midpoint, 0.0), -F::max()},
        {-midpoint, -F::infinity()},
        {-std::numeric_limits<double>::max(), -F::infinity()},
        {-inf, -F::infinity()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bitsOf(toSingle(c.value)), bitsOf(c.expected)) << c.value;
}

// Its sign and payload are the processor's: ARM's conversion without a
// floating-point unit (armel) gives its default not-a-number, positive,
// and the console writes every one as "nan".
TEST(ToSingle, NotANumberStaysNotANumber)
{
    for (std::uint64_t bits : {0x7ff8000000000000ull, 0xfff8000000000000ull, 0x7ff0000000000001ull}) {
        const float v = toSingle(std::bit_cast<double>(bits));
        EXPECT_TRUE(v != v) << std::hex << bits;
    }
}

} // namespace
