// The console number format and the 32-bit helpers every dialog relies on.
#include "common/console.h"
#include "common/int32.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>

namespace {

// Captures what console::number writes.
template <typename T>
std::string written(T v)
{
    // The Redirect must exist before number writes and still be alive when output is read, so the
    // text is taken in the return expression, before the destructor runs.
    console::Redirect redirect;
    console::number(v);
    return redirect.output();
}

// Six significant digits are expected, so 8.00000000014 shortens to "8". The sign survives on zero
// and infinity but is dropped from a not-a-number.
TEST(ConsoleNumber, DefaultFormatAndSpecialValues)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {7, "7"},
        {0.75, "0.75"},
        {1.0 / 3, "0.333333"},
        {1e12, "1e+12"},
        {8.00000000014, "8"},
        {-0.0, "-0"},
        {inf, "inf"},
        {-inf, "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        // The x86 default NaN has its sign bit set; glibc would write "-nan".
        {std::bit_cast<double>(std::uint64_t{0xfff8000000000000}), "nan"},
        {std::bit_cast<double>(std::uint64_t{0x7ff0000000000001}), "nan"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(written(c.value), c.text) << c.text;
}

TEST(ConsoleNumber, FloatsAreWidened)
{
    EXPECT_EQ(written(0.70710677f), "0.707107");
    EXPECT_EQ(written(-std::numeric_limits<float>::quiet_NaN()), "nan");
    // Written as a difference because 2147483648 does not fit an int: the plain literal would be a
    // long and instantiate written for another type.
    EXPECT_EQ(written(-2147483647 - 1), "-2147483648");
}

// Truncation comes before the range check: 2147483647.9 still gives 2147483647. The minimum is
// ambiguous, being both the true result for -2147483648.9 and the answer for values out of range.
TEST(Int32, TruncatesTowardZeroAndMapsTheRestToMinimum)
{
    const int min = std::numeric_limits<int>::min();
    const struct {
        double value;
        int expected;
    } cases[] = {
        {4.9, 4},
        {-4.9, -4},
        {-0.5, 0},
        {2147483647.0, 2147483647},
        {2147483647.9, 2147483647},
        {2147483648.0, min},
        {-2147483648.0, min},
        {-2147483648.9, min},
        {-2147483649.0, min},
        {1e300, min},
        {-std::numeric_limits<double>::infinity(), min},
        {std::numeric_limits<double>::quiet_NaN(), min},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toInt32(c.value), c.expected) << c.value;
}

TEST(Int32, WrapsModulo2To32)
{
    const int min = std::numeric_limits<int>::min();
    const int max = std::numeric_limits<int>::max();
    EXPECT_EQ(wrapAdd(max, 1), min);
    EXPECT_EQ(wrapSub(min, 1), max);
    EXPECT_EQ(wrapMul(65536, 65536), 0);
    // The product is 6227020800; less 2^32 (4294967296) that leaves 1932053504.
    EXPECT_EQ(wrapMul(479001600, 13), 1932053504);
    // The quotient 2^31 is one above the largest int and wraps to the minimum; the built-in
    // division would be undefined here.
    EXPECT_EQ(wrapDiv(min, -1), min);
    EXPECT_EQ(wrapDiv(-7, 2), -3);
}

} // namespace
