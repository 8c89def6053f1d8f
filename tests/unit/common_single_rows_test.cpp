// subtractScaled against the loop it stands for, bit for bit: every
// element row[j] = toSingle(row[j] - pivot[j] * factor), for rows of every
// length and start, values of every size, sums beyond the float range,
// infinities, not-a-numbers, subnormals and zeros of both signs.
#include "common/single.h"
#include "common/single_rows.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

namespace {

constexpr int width = 37;

void written(float* row, const double* pivot, double factor, int first, int last)
{
    for (int j = first; j < last; ++j)
        row[j] = toSingle(row[j] - pivot[j] * factor);
}

// A float as a dialog meets it, or one of the edge values.
float someFloat(std::mt19937_64& random)
{
    using F = std::numeric_limits<float>;
    const float edges[] = {0.0f, -0.0f, 1.0f, -1.0f, F::max(), -F::max(), F::min(), F::denorm_min(),
                           -F::denorm_min(), F::infinity(), -F::infinity(), F::quiet_NaN(), 3e38f, -3e38f};
    switch (random() % 4) {
    case 0:
        return edges[random() % std::size(edges)];
    case 1:
        return std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    default:
        return static_cast<float>(static_cast<int>(random() % 2001) - 1000) / 7.0f;
    }
}

TEST(SubtractScaled, SameBitsAsTheLoop)
{
    std::mt19937_64 random(8);
    for (int round = 0; round < 20000; ++round) {
        float row[width];
        double pivot[width];
        for (int j = 0; j < width; ++j) {
            row[j] = someFloat(random);
            pivot[j] = someFloat(random);
        }
        const double factor = someFloat(random);
        const int first = static_cast<int>(random() % width);
        const int last = first + static_cast<int>(random() % (width - first + 1));
        float expected[width];
        std::memcpy(expected, row, sizeof row);
        written(expected, pivot, factor, first, last);
        subtractScaled(row, pivot, factor, first, last);
        for (int j = 0; j < width; ++j)
            ASSERT_EQ(std::bit_cast<std::uint32_t>(row[j]), std::bit_cast<std::uint32_t>(expected[j]))
                << "element " << j << " of " << first << ".." << last << ", factor " << factor;
    }
}

// Differences on and next to the midpoint between the largest float and
// 2^128, where the store turns from the largest float into an infinity,
// and the same below zero; the pair at 2 and 3 goes two at a time.
TEST(SubtractScaled, AtTheEdgeOfTheFloatRange)
{
    const double largest = std::numeric_limits<float>::max();
    const double midpoint = 0x1.ffffffp127;
    for (double target : {midpoint, std::nextafter(midpoint, 0.0), std::nextafter(midpoint, 1e300), largest,
                          -midpoint, -std::nextafter(midpoint, 0.0), 0x1p128, -0x1p128}) {
        const float start = target > 0 ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::max();
        float row[4] = {start, start, start, start};
        float expected[4];
        // start - pivot * 1 is target exactly: both lie within 2^104 of 2^128.
        const double pivot[4] = {start - target, start - target, start - target, start - target};
        std::memcpy(expected, row, sizeof row);
        written(expected, pivot, 1.0, 0, 4);
        subtractScaled(row, pivot, 1.0, 0, 4);
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(std::bit_cast<std::uint32_t>(row[j]), std::bit_cast<std::uint32_t>(expected[j])) << target;
        EXPECT_EQ(std::isinf(row[2]), std::fabs(target) >= midpoint) << target;
    }
}

} // namespace
