// The console's number writer against the standard stream: numberformat
// must give the bytes of `std::ostream << v` in the stream's default
// format, for millions of doubles, widened floats and ints, the edge cases
// and the values on either side of every six-digit rounding boundary; and
// console::number must write those bytes (with "nan" for every
// not-a-number) through std::cout.
//
// The counts are a quarter as large in the sanitizer build.
#include "common/console.h"
#include "tests/unit/test_scale.h"
#include "common/number_format.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>

namespace {

// A stream in the default format whose characters land in a fixed array,
// so that a comparison allocates nothing.
class Captured : public std::streambuf {
public:
    Captured() { reset(); }
    void reset() { setp(text_, text_ + sizeof text_); }
    std::string_view view() const { return {pbase(), static_cast<std::size_t>(pptr() - pbase())}; }

private:
    char text_[64];
};

class Reference {
public:
    Reference() : out_(&buffer_) {}
    std::string_view operator()(double v)
    {
        buffer_.reset();
        out_ << v;
        return buffer_.view();
    }
    std::string_view operator()(int v)
    {
        buffer_.reset();
        out_ << v;
        return buffer_.view();
    }

private:
    Captured buffer_;
    std::ostream out_;
};

std::string describe(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g (0x%016llx)", v,
                  static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(v)));
    return text;
}

char* ourText(double v, char* text)
{
    return numberformat::general6(v, text);
}

char* ourText(int v, char* text)
{
    return numberformat::decimal(v, text);
}

std::string describe(int v)
{
    return std::to_string(v);
}

// Compares one value and counts it; stops the test after a few mismatches.
class Compare {
public:
    template <typename T>
    void operator()(T v)
    {
        char text[numberformat::maxLength];
        const std::string_view ours(text, static_cast<std::size_t>(ourText(v, text) - text));
        const std::string_view theirs = reference_(v);
        ++count_;
        if (ours != theirs) {
            ADD_FAILURE() << describe(v) << ": wrote \"" << ours << "\", the stream writes \"" << theirs << "\"";
            ++failures_;
        }
    }
    // Both neighbours too, n steps each way.
    void around(double v, int n)
    {
        double up = v;
        double down = v;
        (*this)(v);
        for (int i = 0; i < n; ++i) {
            up = std::nextafter(up, std::numeric_limits<double>::infinity());
            down = std::nextafter(down, -std::numeric_limits<double>::infinity());
            (*this)(up);
            (*this)(down);
        }
    }
    void aroundSingle(float v, int n)
    {
        float up = v;
        float down = v;
        (*this)(static_cast<double>(v));
        for (int i = 0; i < n; ++i) {
            up = std::nextafter(up, std::numeric_limits<float>::infinity());
            down = std::nextafter(down, -std::numeric_limits<float>::infinity());
            (*this)(static_cast<double>(up));
            (*this)(static_cast<double>(down));
        }
    }
    bool stop() const { return failures_ >= 10; }
    long count() const { return count_; }

private:
    Reference reference_;
    long count_ = 0;
    int failures_ = 0;
};

double fromBits(std::uint64_t bits)
{
    return std::bit_cast<double>(bits);
}

TEST(NumberFormat, EdgeCases)
{
    using D = std::numeric_limits<double>;
    using F = std::numeric_limits<float>;
    Compare compare;
    const double values[] = {
        0.0, -0.0, D::infinity(), -D::infinity(), D::max(), -D::max(), D::min(), -D::min(),
        D::denorm_min(), -D::denorm_min(), D::epsilon(), F::max(), F::min(), F::denorm_min(),
        D::quiet_NaN(), -D::quiet_NaN(), D::signaling_NaN(), -D::signaling_NaN(),
        fromBits(0x7ff0000000000001), fromBits(0xfff0000000000001), fromBits(0x7fffffffffffffff),
        fromBits(0xffffffffffffffff), fromBits(0x7ff8dead0000beef), fromBits(0xfff4000000000000),
        fromBits(0x000fffffffffffff), fromBits(0x8000000000000001),
        // Six-digit rounding: up to a new leading digit, the switches
        // between plain and exponent notation, exact ties (to even).
        9.999995, 9.999994999999999, 99999.95, 999999.4, 999999.5, 999999.5000000001, 1e6, 1e6 - 1,
        0.0001, 0.00009999995, 0.0000999999, 0.000099999949, 1e-5, 9.99999e-5, 100000.5, 100001.5,
        1234565, 1234575, 12345650, 0.5, 1.5, 2.5, 1e15, 1e16, 1e17, 1e22, 1e23, 123456789012345678.0,
        // The edges of the exact path, 2^-56 and 2^63.
        0x1p-56, 0x1.fffffffffffffp-57, 0x1p63, 0x1.fffffffffffffp62, -0x1p-56, -0x1.fffffffffffffp62,
        1.0 / 3, 2.0 / 3, 0.1, 0.2, 0.3, 8.00000000014, 0.0175601, 3.14159265358979,
    };
    for (double v : values)
        compare.around(v, 3);
    const int ints[] = {0, 1, -1, 9, 10, -10, 99999, 100000, 999999, 1000000, 2147483647, -2147483647 - 1};
    for (int v : ints)
        compare(v);
}

// Every exponent from the subnormals to the infinities, both signs: the
// smallest, largest and middle significands and a few random ones.
TEST(NumberFormat, EveryExponent)
{
    Compare compare;
    std::mt19937_64 random(1);
    for (std::uint64_t exponent = 0; exponent < 2048 && !compare.stop(); ++exponent) {
        for (std::uint64_t sign : {std::uint64_t{0}, std::uint64_t{1} << 63}) {
            const std::uint64_t top = sign | exponent << 52;
            for (std::uint64_t fraction : {std::uint64_t{0}, std::uint64_t{1}, (std::uint64_t{1} << 52) - 1,
                                           std::uint64_t{1} << 51})
                compare(fromBits(top | fraction));
            for (int i = 0; i < 100 * testScale; ++i)
                compare(fromBits(top | (random() >> 12)));
        }
    }
    for (std::uint32_t exponent = 0; exponent < 256; ++exponent)
        for (int i = 0; i < 50 * testScale; ++i)
            compare(static_cast<double>(std::bit_cast<float>(exponent << 23 | static_cast<std::uint32_t>(random() >> 41))));
}

// Significands of every length, from a single bit to all 53 (their
// trailing zeros cut off), at every binary exponent of the exact path,
// 2^-56 to 2^62: the writer works in 64 bits while the significand times a
// power of ten fits them, and in 128 bits beyond; these values lie on
// both sides of that limit for every power.
TEST(NumberFormat, SignificandsOfEveryLength)
{
    Compare compare;
    std::mt19937_64 random(7);
    for (int e2 = -56; e2 <= 62 && !compare.stop(); ++e2) {
        for (int length = 1; length <= 53; ++length) {
            for (int i = 0; i < 5 * testScale; ++i) {
                // An odd significand of the length, its top bit set.
                std::uint64_t odd = random() >> (64 - length) | std::uint64_t{1} << (length - 1) | 1;
                const double v = std::ldexp(static_cast<double>(odd), e2 - (length - 1));
                compare(v);
                compare(-v);
            }
        }
    }
    // And on the limit itself: the largest significand whose product with
    // 10^p fits 64 bits, and its neighbours, at every scale.
    std::uint64_t power = 1;
    for (int p = 0; p < 20; ++p, power *= 10) {
        const std::uint64_t largest = ~std::uint64_t{0} / power;
        for (std::uint64_t odd = largest - 2; odd <= largest + 3; ++odd) {
            if (odd % 2 == 0 || odd >= std::uint64_t{1} << 53)
                continue;
            for (int e = -120; e <= 0; ++e)
                compare(std::ldexp(static_cast<double>(odd), e));
        }
    }
}

// Random bit patterns of doubles and of floats; doubles spread evenly over
// the binary exponents a dialog meets (about 1e-20 to 1e20); and floats of
// those sizes widened.
TEST(NumberFormat, MillionsOfRandomValues)
{
    Compare compare;
    std::mt19937_64 random(2);
    for (int i = 0; i < 250'000 * testScale && !compare.stop(); ++i) {
        compare(fromBits(random()));
        compare(static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(random()))));
        const std::uint64_t bits = random();
        const std::uint64_t exponent = 1023 - 66 + (bits >> 57);  // 2^-66 to 2^61
        compare(fromBits((bits & (std::uint64_t{1} << 63)) | exponent << 52 | (random() >> 12)));
        compare(static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(
            (bits >> 32 & 0x80000000u) | (127 - 66 + (bits >> 57)) << 23 | (random() >> 41)))));
    }
    for (int i = 0; i < 250'000 * testScale && !compare.stop(); ++i)
        compare(static_cast<int>(static_cast<std::uint32_t>(random())));
    for (int v = -100'000; v <= 100'000; ++v)
        compare(v);
    std::printf("compared %ld values\n", compare.count());
}

// The halfway points between neighbouring six-digit decimals, at every
// decimal exponent from 1e-25 to 1e25: the doubles and the floats nearest
// to each, and their neighbours. Each is where a rounding off by the
// smallest amount would show.
TEST(NumberFormat, EitherSideOfEveryRoundingBoundary)
{
    Compare compare;
    std::mt19937_64 random(3);
    for (int k = -25; k <= 25 && !compare.stop(); ++k) {
        for (int i = 0; i < 2'000 * testScale; ++i) {
            // 100000.5 to 999999.5 in the last place, and the two ends.
            const long digits = i == 0 ? 999999 : i == 1 ? 100000 : 100000 + static_cast<long>(random() % 900000);
            char text[64];
            std::snprintf(text, sizeof text, "%ld5e%d", digits, k - 6);
            compare.around(std::strtod(text, nullptr), 2);
            compare.aroundSingle(std::strtof(text, nullptr), 2);
            std::snprintf(text, sizeof text, "-%ld5e%d", digits, k - 6);
            compare.around(std::strtod(text, nullptr), 1);
        }
    }
}

// console::number writes what numberformat makes, through std::cout, and
// every not-a-number as "nan"; floats and ints go the same way.
TEST(ConsoleNumber, WritesTheStreamsBytesThroughStdCout)
{
    std::ostringstream out;
    std::ostringstream expected;
    std::streambuf* saved = std::cout.rdbuf(out.rdbuf());
    std::mt19937_64 random(4);
    for (int i = 0; i < 20'000; ++i) {
        const double d = fromBits(random());
        const float f = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        const int n = static_cast<int>(static_cast<std::uint32_t>(random()));
        console::number(d);
        console::text(" ");
        console::number(f);
        console::text(" ");
        console::number(n);
        console::text("\n");
        if (d != d)
            expected << "nan";
        else
            expected << d;
        if (f != f)
            expected << " nan ";
        else
            expected << ' ' << static_cast<double>(f) << ' ';
        expected << n << '\n';
    }
    std::cout.rdbuf(saved);
    EXPECT_TRUE(out.str() == expected.str());
}

// With a format of its own (a caller that sets one), std::cout formats the
// numbers itself.
TEST(ConsoleNumber, OtherFormatsAreTheStreamsOwn)
{
    std::ostringstream out;
    std::streambuf* saved = std::cout.rdbuf(out.rdbuf());
    const std::ios_base::fmtflags flags = std::cout.flags();
    std::cout.precision(3);
    console::number(3.14159);
    std::cout.precision(6);
    std::cout << std::showpos;
    console::number(2.5);
    console::number(7);
    std::cout.flags(flags);
    std::cout << std::hex;
    console::number(255);
    std::cout.flags(flags);
    std::cout.width(5);
    console::number(1.5);
    std::cout.width(4);
    console::text("ab");
    std::cout.rdbuf(saved);
    EXPECT_EQ(out.str(), "3.14+2.5+7ff  1.5  ab");
}

} // namespace
