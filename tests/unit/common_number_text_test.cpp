// The console's number conversions against the standard stream and the C
// library. Writing: general6, and general6ByCLibrary (snprintf alone, as
// where <charconv> has no floating point), must give the bytes of
// `std::ostream << v` in the stream's default format ("nan" for every
// not-a-number), for millions of doubles, widened floats and ints, the edge
// cases and the values on either side of every six-digit rounding
// boundary. Reading: toValue and toValueByCLibrary (strtof and strtod
// alone) must give strtof's and strtod's value for numbers of every length
// and size, and tell the numbers beyond the largest value.
//
// The counts are a quarter as large in the sanitizer build.
#include "common/number_text.h"
#include "tests/unit/test_scale.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <streambuf>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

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
    template <typename T>
    std::string_view operator()(T v)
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


std::string describe(int v)
{
    return std::to_string(v);
}

// Compares one value, written both ways, and counts it; stops the test
// after a few mismatches.
class Compare {
public:
    template <typename T>
    void operator()(T v)
    {
        if constexpr (std::is_same_v<T, int>) {
            check(v, numbertext::decimal);
        } else {
            check(v, numbertext::general6);
            check(v, numbertext::general6ByCLibrary);
        }
    }
    template <typename T, typename W>
    void check(T v, W writer)
    {
        char text[numbertext::maxLength];
        const std::string_view ours(text, static_cast<std::size_t>(writer(v, text) - text));
        const std::string_view theirs = v != v ? std::string_view("nan") : reference_(v);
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

TEST(NumberText, EdgeCases)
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
TEST(NumberText, EveryExponent)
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
TEST(NumberText, SignificandsOfEveryLength)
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
TEST(NumberText, MillionsOfRandomValues)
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
TEST(NumberText, EitherSideOfEveryRoundingBoundary)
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

// A Decimal as the console's reader makes it from the significant digits
// (the first not a zero) and the exponent of 0.DIGITS x 10^exponent.
numbertext::Decimal decimalOf(bool negative, const std::string& digits, long long exponent)
{
    numbertext::Decimal d;
    d.negative = negative;
    d.count = static_cast<int>(std::min<std::size_t>(digits.size(), numbertext::Decimal::maxDigits));
    std::memcpy(d.digits, digits.data(), static_cast<std::size_t>(d.count));
    d.dropped = digits.find_first_not_of('0', static_cast<std::size_t>(d.count)) != std::string::npos;
    d.exponent = exponent;
    for (int i = 0; i < std::min(d.count, 19); ++i)
        d.leading = d.leading * 10 + static_cast<std::uint64_t>(digits[static_cast<std::size_t>(i)] - '0');
    return d;
}

template <typename T>
using Bits = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;

// What strtof or strtod make of all the digits: the value, or "beyond"
// where they overflow.
template <typename T>
std::string expectedValue(bool negative, const std::string& digits, long long exponent)
{
    const std::string text = (negative ? "-0." : "0.") + digits + "e" + std::to_string(exponent);
    T v;
    if constexpr (std::is_same_v<T, float>)
        v = std::strtof(text.c_str(), nullptr);
    else
        v = std::strtod(text.c_str(), nullptr);
    if (v == std::numeric_limits<T>::infinity() || v == -std::numeric_limits<T>::infinity())
        return "beyond";
    return std::to_string(std::bit_cast<Bits<T>>(v));
}

// What a conversion gives: the value, or "beyond" where it says the number
// is beyond the largest, leaving the value alone.
template <typename T>
std::string got(bool (*convert)(const numbertext::Decimal&, T&), const numbertext::Decimal& d)
{
    T v = 7;
    if (!convert(d, v))
        return v == 7 ? "beyond" : "beyond, and changed";
    return std::to_string(std::bit_cast<Bits<T>>(v));
}

class ReadCompare {
public:
    // Both conversions of the number, as a float and as a double.
    void operator()(bool negative, const std::string& digits, long long exponent)
    {
        check<float>(negative, digits, exponent);
        check<double>(negative, digits, exponent);
        ++count_;
    }
    long count() const { return count_; }

private:
    template <typename T>
    void check(bool negative, const std::string& digits, long long exponent)
    {
        const numbertext::Decimal d = decimalOf(negative, digits, exponent);
        const std::string expected = expectedValue<T>(negative, digits, exponent);
        using Convert = bool (*)(const numbertext::Decimal&, T&);
        const Convert charconv = numbertext::toValue;
        const Convert library = numbertext::toValueByCLibrary;
        for (Convert convert : {charconv, library}) {
            const std::string value = got<T>(convert, d);
            if (value != expected && failures_++ < 10)
                ADD_FAILURE() << (convert == charconv ? "toValue" : "toValueByCLibrary") << ", "
                              << typeid(T).name() << ": 0." << digits.substr(0, 40)
                              << (digits.size() > 40 ? "..." : "") << " (" << digits.size() << " digits) e"
                              << exponent << ": " << value << ", strtod " << expected;
        }
    }

    long count_ = 0;
    int failures_ = 0;
};

std::string randomDigits(std::mt19937_64& random, std::size_t n)
{
    std::string digits(n, '0');
    for (char& c : digits)
        c = static_cast<char>('0' + random() % 10);
    digits[0] = static_cast<char>('1' + random() % 9);
    return digits;
}

// Numbers of every length up to 30 digits at every exponent that gives a
// float or a double, the ends of the ranges beyond, and zeros.
TEST(NumberValue, EveryLengthAndExponent)
{
    ReadCompare compare;
    std::mt19937_64 random(15);
    for (long long exponent = -345; exponent <= 330; ++exponent) {
        for (int i = 0; i < 2 * testScale; ++i) {
            const std::string digits = randomDigits(random, 1 + random() % 30);
            compare(random() % 2, digits, exponent);
        }
        compare(false, "1", exponent);
        compare(true, "9999999999999999999999", exponent);
    }
    for (long long exponent : {-100000LL, -50000LL, 50000LL, 100000LL})
        compare(false, "123", exponent);
    for (const char* digits : {"1", "17976931348623157", "17976931348623158", "179769313486231580793729",
                               "34028234663852885981", "34028235677973366", "34028236", "24703282292062327",
                               "24703282292062328", "49406564584124654", "7006492321624085", "70064923216240861",
                               "14012984643248170"}) {
        for (long long exponent = -330; exponent <= 320; ++exponent)
            if (std::abs(exponent % 100) <= 2 || std::abs(exponent) > 300 || (exponent > -50 && exponent < 40))
                compare(false, digits, exponent);
    }
    std::printf("converted %ld numbers both ways, as floats and doubles\n", compare.count());
}

// The exact midpoints between neighbouring doubles and floats, hundreds of
// digits long, and the same with a last digit a little more or less, beyond
// the 800 digits a Decimal keeps and within them.
TEST(NumberValue, MidpointsAndLongTails)
{
    ReadCompare compare;
    std::mt19937_64 random(16);
    for (int i = 0; i < 100 * testScale; ++i) {
        const double low = i % 3 == 0   ? std::bit_cast<double>(random() >> 12)
                           : i % 3 == 1 ? std::ldexp(static_cast<double>(random() >> 11),
                                                     static_cast<int>(random() % 2040) - 1074)
                                        : static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(
                                              random() % 0x7f7fffff)));
        const double high = i % 3 == 2 ? static_cast<double>(std::nextafter(static_cast<float>(low), 1e30f))
                                       : std::nextafter(low, 1e300);
        char text[2000];
        std::snprintf(text, sizeof text, "%.1100Le", (static_cast<long double>(low) + high) / 2);
        // d.ddd...e+x as significant digits and the exponent of 0.ddd.
        std::string all = text;
        const std::size_t e = all.find('e');
        std::string digits = all.substr(0, 1) + all.substr(2, e - 2);
        digits.erase(digits.find_last_not_of('0') + 1);
        const long long exponent = std::stoll(all.substr(e + 1)) + 1;
        compare(false, digits, exponent);
        for (std::size_t tail : {std::size_t(10), std::size_t(900)}) {
            compare(false, digits + std::string(tail, '0') + "1", exponent);
            std::string below = digits;
            below.back() = static_cast<char>(below.back() - 1);
            compare(true, below + std::string(tail, '9'), exponent);
        }
    }
}
} // namespace
