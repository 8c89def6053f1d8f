// subtractScaled against the loop it stands for, element by element:
// row[j] = toSingle(row[j] - pivot[j] * factor), with the product and the
// difference each rounded to double on their own (no fused multiply-add)
// and the difference stored as a float. For rows of every length and start,
// pivots and factors that are floats (as Linear Eqn's are) and doubles with
// all their digits, products that all but cancel the row, values of every
// size, sums beyond the float range, infinities,
// not-a-numbers, subnormals and zeros of both signs: the same bits, except
// that a not-a-number need only be one (the language leaves its payload
// open, and which operand's payload an instruction keeps differs). Every
// register width the processor here has is proved.
#include "common/single.h"
#include "common/single_rows.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int width = 37;

// The loop as written, one element at a time, each step through memory so
// that no compiler can fuse or widen them.
void written(float* row, const double* pivot, double factor, int first, int last)
{
    for (int j = first; j < last; ++j) {
        volatile double product = pivot[j] * factor;
        volatile double difference = row[j] - product;
        row[j] = toSingle(difference);
    }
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

// A double with all its digits, for the pivot and the factor: their product
// is then rounded, and a fused multiply-add would show.
double someDouble(std::mt19937_64& random)
{
    if (random() % 4 == 0)
        return someFloat(random);
    return static_cast<double>(static_cast<std::int64_t>(random() >> 11) - (std::int64_t(1) << 52)) /
           static_cast<double>(1 + random() % 100000);
}

std::vector<RowWidth> widths()
{
    std::vector<RowWidth> all;
    for (RowWidth w : {RowWidth::sse2, RowWidth::avx, RowWidth::avx512}) {
        if (processorHas(w))
            all.push_back(w);
        else
            std::printf("skipped: the %s loop, this processor does not have it\n",
                        w == RowWidth::avx ? "AVX" : "AVX-512");
    }
    return all;
}

void expectSame(const float* row, const float* expected, const char* what, int j)
{
    if (expected[j] != expected[j])
        EXPECT_TRUE(row[j] != row[j]) << what << ", element " << j << ": " << row[j] << " for a not-a-number";
    else
        EXPECT_EQ(std::bit_cast<std::uint32_t>(row[j]), std::bit_cast<std::uint32_t>(expected[j]))
            << what << ", element " << j << ": " << row[j] << " for " << expected[j];
}

TEST(SubtractScaled, SameValuesAsTheLoop)
{
    const std::vector<RowWidth> all = widths();
    for (int way = -1; way < static_cast<int>(all.size()); ++way) {
        std::mt19937_64 random(8);
        const std::string what = way < 0 ? "the chosen loop" : "width " + std::to_string(way);
        for (int round = 0; round < 20000; ++round) {
            float row[width];
            double pivot[width];
            // Pivots and factors as floats, as doubles, and as doubles whose
            // product cancels the row's element all but its rounding.
            const int kind = round % 3;
            const double factor = kind ? someDouble(random) : someFloat(random);
            for (int j = 0; j < width; ++j) {
                row[j] = someFloat(random);
                pivot[j] = kind == 0 ? someFloat(random) : kind == 1 ? someDouble(random) : row[j] / factor;
            }
            const int first = static_cast<int>(random() % width);
            const int last = first + static_cast<int>(random() % (width - first + 1));
            float expected[width];
            std::memcpy(expected, row, sizeof row);
            written(expected, pivot, factor, first, last);
            if (way < 0)
                subtractScaled(row, pivot, factor, first, last);
            else
                subtractScaled(row, pivot, factor, first, last, all[static_cast<std::size_t>(way)]);
            for (int j = 0; j < width; ++j)
                expectSame(row, expected, what.c_str(), j);
            if (testing::Test::HasFailure())
                return;
        }
    }
}

// Differences on and next to the midpoint between the largest float and
// 2^128, where the store turns from the largest float into an infinity,
// and the same below zero: sixteen elements, which every width takes whole.
TEST(SubtractScaled, AtTheEdgeOfTheFloatRange)
{
    const double largest = std::numeric_limits<float>::max();
    const double midpoint = 0x1.ffffffp127;
    for (RowWidth w : widths()) {
        for (double target : {midpoint, std::nextafter(midpoint, 0.0), std::nextafter(midpoint, 1e300), largest,
                              -midpoint, -std::nextafter(midpoint, 0.0), 0x1p128, -0x1p128}) {
            const float start =
                target > 0 ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::max();
            float row[16];
            double pivot[16];
            for (int j = 0; j < 16; ++j) {
                row[j] = start;
                // start - pivot * 1 is target exactly: both lie within 2^104 of 2^128.
                pivot[j] = start - target;
            }
            float expected[16];
            std::memcpy(expected, row, sizeof row);
            written(expected, pivot, 1.0, 0, 16);
            subtractScaled(row, pivot, 1.0, 0, 16, w);
            for (int j = 0; j < 16; ++j)
                expectSame(row, expected, "the edge", j);
            EXPECT_EQ(std::isinf(row[2]), std::fabs(target) >= midpoint) << target;
        }
    }
}

} // namespace
