// The number reader that console::start puts behind std::cin, against the
// standard reader of an istringstream in the classic locale: for every
// input, the same reads of an int, a float and a double store the same
// bits, leave the stream in the same state and the same characters unread.
// Inputs: the edge cases of the reading rules, numbers near every rounding
// boundary of float and double, and tens of thousands of random strings
// over the characters a number can be made of (a quarter as many in the
// sanitizer build).
#include "common/console.h"
#include "tests/unit/test_scale.h"
#include "tests/unit/value_bits.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <limits>
#include <locale>
#include <random>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

// Three reads into a variable that starts at 7: one after the other as a
// dialog makes them, or with the state cleared before each, to see what a
// failed read left for the next. Then whatever is left unread.
template <typename T>
std::string outcome(std::istream& in, bool clearing)
{
    std::string log;
    for (int i = 0; i < 3; ++i) {
        if (clearing)
            in.clear();
        T v = 7;
        in >> v;
        log += valueBits(v) + " state " + std::to_string(static_cast<int>(in.rdstate())) + "; ";
    }
    in.clear();
    return log + "unread \"" + std::string(std::istreambuf_iterator<char>(in), {}) + "\"";
}

class ConsoleInput : public ::testing::Test {
protected:
    static void SetUpTestSuite() { console::start(); }

    // Compares the two readers on one input, for all three types.
    void compare(const std::string& text)
    {
        ++count_;
        compareAs<int>(text);
        compareAs<float>(text);
        compareAs<double>(text);
    }

    long count() const { return count_; }

private:
    template <typename T>
    void compareAs(const std::string& text)
    {
        for (bool clearing : {false, true}) {
            std::istringstream standard(text);
            const std::string expected = outcome<T>(standard, clearing);

            std::stringbuf input(text);
            std::streambuf* saved = std::cin.rdbuf(&input);
            std::cin.clear();
            const std::string got = outcome<T>(std::cin, clearing);
            std::cin.rdbuf(saved);
            std::cin.clear();
            if (got != expected && failures_++ < 10)
                ADD_FAILURE() << typeid(T).name() << (clearing ? ", cleared" : "") << ", input \"" << text
                              << "\":\n  console: " << got << "\n standard: " << expected;
        }
    }

    long count_ = 0;
    int failures_ = 0;
};

TEST_F(ConsoleInput, StdCinHasTheConsoleReader)
{
    const std::num_get<char>& reader = std::use_facet<std::num_get<char>>(std::cin.getloc());
    EXPECT_NE(typeid(reader), typeid(std::num_get<char>));
    EXPECT_TRUE(console::readsStandardInput());
    std::stringbuf other("1");
    std::streambuf* saved = std::cin.rdbuf(&other);
    EXPECT_FALSE(console::readsStandardInput());
    std::cin.rdbuf(saved);
}

TEST_F(ConsoleInput, EdgeCasesOfTheReadingRules)
{
    const char* cases[] = {
        // White space, blank lines and nothing at all.
        "", " ", "\n\n", " \t\n\v\f\r5 6 7", "5", "5\n", "  -3x", "abc", "x5",
        // Signs, points and exponents, complete or not.
        "+", "-", "+5", "-5", "--5", "+-5", "- 5", ".", "-.", "+.5", "-.5", ".5", "5.", "5..5", "1.5.5",
        "e5", ".e5", "1e", "1e+", "1e-", "1e5", "1E5", "1e+5", "1e-5", "1e5e5", "1e5.5", "1.e5", "0e0",
        "-0", "-0.0", "+0", "00012", "000", "0.000", "-00.00100", "0x10", "0x", "0X1p3", "1,5", "1_000",
        // Words the stream does not read as numbers.
        "inf", "-inf", "nan", "infinity", "NAN", "i", "n",
        // The int range, and the long range behind it.
        "2147483647", "2147483648", "-2147483648", "-2147483649", "4294967296", "-4294967296",
        "9223372036854775807", "9223372036854775808", "-9223372036854775808", "-9223372036854775809",
        "18446744073709551615", "18446744073709551616", "99999999999999999999999", "-99999999999999999999999",
        // Float and double limits: overflow, underflow, subnormals.
        "3.4028234e38", "3.40282347e38", "3.4028235e38", "3.40282356779733661637539395458142568448e38",
        "3.4028236e38", "-3.4028236e38", "1e39", "1.17549435e-38", "1.4e-45", "1.401298464e-45", "7e-46",
        "7.006492321624085e-46", "7.1e-46", "1e-46", "1e-50", "1.7976931348623157e308",
        "1.7976931348623158e308", "1.797693134862315807e308", "1.8e308", "-1.8e308", "1e309", "1e400",
        "-1e400", "2.2250738585072014e-308", "4.9406564584124654e-324", "4e-324", "3e-324",
        "2.4703282292062327e-324", "2.4703282292062328e-324", "2e-324", "1e-400", "-1e-400", "1e-99999",
        "1e99999", "1e+2147483648", "1e-2147483649", "0e99999", "0e-99999",
        // Where a quick conversion must give way: 2^24 and 2^53 and one
        // more, powers of ten at the edge of exactness.
        "16777216", "16777217", "16777218", "16777219", "9007199254740992", "9007199254740993",
        "9007199254740994", "9007199254740995", "1e10", "1e11", "1e22", "1e23", "1e-10", "1e-11", "1e-22",
        "1e-23", "123456789e-10", "1234567891e10", "0.1", "0.2", "0.3", "1.1", "3.14159", "2.5e-3",
        "0.000000000000000000000000000001", "100000000000000000000000000000000000000000",
        "1234567890123456789", "12345678901234567890", "1.234567890123456789", "0.1234567890123456789012",
        "3.40282346638528859811704183484516925440e+38", "0.70710677", "0.7071067811865476",
    };
    for (const char* text : cases) {
        compare(text);
        compare(std::string(text) + " 12");
        compare(std::string(text) + "\n-4.5e1\n");
    }
}

// Numbers with many digits: long runs of leading and trailing zeros and of
// significant digits, past every buffer a reader might keep.
TEST_F(ConsoleInput, LongNumbers)
{
    for (int n : {18, 19, 20, 40, 63, 64, 65, 100, 1000, 20000}) {
        compare(std::string(n, '9'));
        compare("-" + std::string(n, '1') + ".5");
        compare(std::string(n, '0') + "123");
        compare("0." + std::string(n, '0') + "123");
        compare("1" + std::string(n, '0'));
        compare("1." + std::string(n, '0') + "1e-5");
        compare("1e" + std::string(n, '0') + "5");
        compare("0." + std::string(n, '3'));
        compare("1." + std::string(n, '0') + "e" + std::string(n, '0'));
    }
}

// The decimal forms of random floats and doubles in several precisions,
// and the exact midpoints between neighbouring floats and doubles with
// the decimals just below and above them, where rounding to nearest, ties
// to even, decides.
TEST_F(ConsoleInput, RoundingOfRandomValuesAndMidpoints)
{
    std::mt19937_64 random(5);
    char text[128];
    for (int i = 0; i < 1000 * testScale; ++i) {
        const double d = std::bit_cast<double>(random());
        const float f = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        for (const char* format : {"%.17g", "%.9g", "%g", "%.3e", "%.25g"}) {
            std::snprintf(text, sizeof text, format, d);
            compare(text);
            std::snprintf(text, sizeof text, format, static_cast<double>(f));
            compare(text);
        }
        // A float and its upper neighbour: their midpoint is a double.
        const float g = std::bit_cast<float>(static_cast<std::uint32_t>(random() % 0x7f000000));
        const double mid = (static_cast<double>(g) + std::nextafter(g, 1e30f)) / 2;
        for (const char* format : {"%.60g", "%.8e", "%.12e"}) {
            std::snprintf(text, sizeof text, format, mid);
            compare(text);
        }
        std::snprintf(text, sizeof text, "%.17g", std::nextafter(mid, 0.0));
        compare(text);
        std::snprintf(text, sizeof text, "%.17g", std::nextafter(mid, 1e300));
        compare(text);
        // A double of a size a dialog meets and its upper neighbour.
        const double e = std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 160) - 133);
        const long double between = (static_cast<long double>(e) + std::nextafter(e, 1e300)) / 2;
        for (const char* format : {"%.60Lg", "%.17Le", "%.20Le"}) {
            std::snprintf(text, sizeof text, format, between);
            compare(text);
        }
    }
}

TEST_F(ConsoleInput, RandomStringsOfNumberCharacters)
{
    const std::string alphabet = "0123456789000111+-+-..eEeE  \n\tx";
    std::mt19937_64 random(6);
    for (int i = 0; i < 7500 * testScale; ++i) {
        std::string text(random() % 24, ' ');
        for (char& c : text)
            c = alphabet[random() % alphabet.size()];
        compare(text);
    }
    std::printf("compared %ld inputs, each as int, float and double\n", count());
}

// Other bases than decimal stay with the standard reader.
TEST_F(ConsoleInput, HexAndOctalIntsKeepTheStandardReader)
{
    for (const char* text : {"ff", "0x1f", "017", "-10", "zz", "7fffffff", "80000000"}) {
        for (auto base : {std::ios_base::hex, std::ios_base::oct, std::ios_base::fmtflags{}}) {
            std::istringstream standard(text);
            standard.setf(base, std::ios_base::basefield);
            int expected = 7;
            standard >> expected;

            std::stringbuf input(text);
            std::streambuf* saved = std::cin.rdbuf(&input);
            std::cin.clear();
            const std::ios_base::fmtflags flags = std::cin.flags();
            std::cin.setf(base, std::ios_base::basefield);
            int got = 7;
            std::cin >> got;
            EXPECT_EQ(got, expected) << text;
            EXPECT_EQ(std::cin.rdstate(), standard.rdstate()) << text;
            std::cin.flags(flags);
            std::cin.rdbuf(saved);
            std::cin.clear();
        }
    }
}

} // namespace
