// subtractScaled against the loop it stands for, bit for bit: every
// element row[j] = toSingle(row[j] - pivot[j] * factor), for rows of every
// length and start, values of every size, sums beyond the float range,
// infinities, not-a-numbers (their payloads too), subnormals and zeros of
// both signs. Each way it can take is proved: two at a time, and four at a
// time where the processor has AVX.
#include "common/single.h"
#include "common/single_rows.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>
#include <cstdio>

namespace {

constexpr int width = 37;

enum class Way { chosen, twoAtATime, fourAtATime };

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

// The ways subtractScaled can take here: its own choice, and each loop.
std::vector<Way> ways()
{
    std::vector<Way> all = {Way::chosen, Way::twoAtATime};
    if (subtractScaledUsesAvx())
        all.push_back(Way::fourAtATime);
    else
        std::printf("no AVX here: the four-at-a-time loop is not tried\n");
    return all;
}

void subtract(Way way, float* row, const double* pivot, double factor, int first, int last)
{
    if (way == Way::chosen)
        subtractScaled(row, pivot, factor, first, last);
    else
        subtractScaled(row, pivot, factor, first, last, way == Way::fourAtATime);
}

TEST(SubtractScaled, SameBitsAsTheLoop)
{
    for (Way way : ways()) {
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
            subtract(way, row, pivot, factor, first, last);
            for (int j = 0; j < width; ++j)
                ASSERT_EQ(std::bit_cast<std::uint32_t>(row[j]), std::bit_cast<std::uint32_t>(expected[j]))
                    << "way " << static_cast<int>(way) << ", element " << j << " of " << first << ".." << last
                    << ", factor " << factor;
        }
    }
}

// Not-a-numbers with payloads of their own in every place of the
// difference: in the row, the pivot and the factor, alone and together.
// Which payload comes through depends on the order of the operands.
TEST(SubtractScaled, PayloadsOfNotANumbers)
{
    const float rowNaN = std::bit_cast<float>(std::uint32_t{0x7fc0a5a5});
    const double pivotNaN = std::bit_cast<double>(std::uint64_t{0x7ff8123456789abc});
    const double factorNaN = std::bit_cast<double>(std::uint64_t{0xfff80000deadbeef});
    for (Way way : ways()) {
        for (int pattern = 0; pattern < 8; ++pattern) {
            float row[width];
            double pivot[width];
            for (int j = 0; j < width; ++j) {
                row[j] = (pattern & 1) && j % 3 == 0 ? rowNaN : 1.5f + static_cast<float>(j);
                pivot[j] = (pattern & 2) && j % 2 == 0 ? pivotNaN : 0.25 * j;
            }
            const double factor = (pattern & 4) ? factorNaN : 3.0;
            float expected[width];
            std::memcpy(expected, row, sizeof row);
            written(expected, pivot, factor, 0, width);
            subtract(way, row, pivot, factor, 0, width);
            for (int j = 0; j < width; ++j)
                ASSERT_EQ(std::bit_cast<std::uint32_t>(row[j]), std::bit_cast<std::uint32_t>(expected[j]))
                    << "way " << static_cast<int>(way) << ", pattern " << pattern << ", element " << j;
        }
    }
}

// Differences on and next to the midpoint between the largest float and
// 2^128, where the store turns from the largest float into an infinity,
// and the same below zero: four elements, which each loop takes whole.
TEST(SubtractScaled, AtTheEdgeOfTheFloatRange)
{
    const double largest = std::numeric_limits<float>::max();
    const double midpoint = 0x1.ffffffp127;
    for (Way way : ways()) {
        for (double target : {midpoint, std::nextafter(midpoint, 0.0), std::nextafter(midpoint, 1e300), largest,
                              -midpoint, -std::nextafter(midpoint, 0.0), 0x1p128, -0x1p128}) {
            const float start =
                target > 0 ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::max();
            float row[4] = {start, start, start, start};
            float expected[4];
            // start - pivot * 1 is target exactly: both lie within 2^104 of 2^128.
            const double pivot[4] = {start - target, start - target, start - target, start - target};
            std::memcpy(expected, row, sizeof row);
            written(expected, pivot, 1.0, 0, 4);
            subtract(way, row, pivot, 1.0, 0, 4);
            for (int j = 0; j < 4; ++j)
                EXPECT_EQ(std::bit_cast<std::uint32_t>(row[j]), std::bit_cast<std::uint32_t>(expected[j]))
                    << "way " << static_cast<int>(way) << ", " << target;
            EXPECT_EQ(std::isinf(row[2]), std::fabs(target) >= midpoint) << target;
        }
    }
}

} // namespace
