// console::read against the standard stream's formatted extraction (an
// istringstream in the classic locale, whose results the dialogs have
// always had): for every input, the same reads of an int, a float and a
// double store the same bits, meet the same failures and the same end of
// input, and leave the same characters unread. Every input is read three
// ways: as it stands; a byte at a time, so that the console's buffer runs
// dry before every character; and followed by enough other characters that
// a whole short number lies in the buffer, where the console reads it in
// one go. Inputs: the edge cases of the reading rules, numbers near every
// rounding boundary of float and double, and tens of thousands of random
// strings over the characters a number can be made of (a quarter as many
// in the sanitizer build). Then numbers far longer than any buffer, read
// in bounded memory.
#include "common/console.h"
#include "tests/unit/test_scale.h"
#include "tests/unit/value_bits.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

// Hands out its text one byte at a time.
class Trickle : public console::Source {
public:
    explicit Trickle(std::string_view text) : text_(text) {}
    std::size_t supply(char* to, std::size_t most) override
    {
        if (text_.empty() || most == 0)
            return 0;
        *to = text_.front();
        text_.remove_prefix(1);
        return 1;
    }

private:
    std::string_view text_;
};

enum class Way { whole, byteAtATime };

std::string state(bool failed, bool ended)
{
    return std::string(failed ? "failed" : "good") + (ended ? " ended" : "");
}

// Three reads into a variable that starts at 7: one after the other as a
// dialog makes them, or each from a fresh start on what the read before
// left (the state cleared), to see what a failed read left for the next.
// Then whatever is left unread.
template <typename T>
std::string standardOutcome(const std::string& text, bool fresh)
{
    std::istringstream in(text);
    std::string log;
    for (int i = 0; i < 3; ++i) {
        if (fresh)
            in.clear();
        T v = 7;
        in >> v;
        log += valueBits(v) + " " + state(in.fail(), in.eof()) + "; ";
    }
    in.clear();
    return log + "unread \"" + std::string(std::istreambuf_iterator<char>(in), {}) + "\"";
}

template <typename T>
std::string consoleOutcome(const std::string& text, Way way, bool fresh)
{
    std::string log;
    std::string rest = text;
    auto readThree = [&](console::Redirect& redirect, int reads) {
        for (int i = 0; i < reads; ++i) {
            T v = 7;
            console::read(v);
            const console::ReadState s = console::readState();
            log += valueBits(v) + " " + state(s.failed, s.ended) + "; ";
        }
        rest = redirect.unread();
    };
    for (int i = 0; i < (fresh ? 3 : 1); ++i) {
        const std::string input = rest;
        Trickle trickle(input);
        if (way == Way::whole) {
            console::Redirect redirect(input);
            readThree(redirect, fresh ? 1 : 3);
        } else {
            console::Redirect redirect(trickle);
            readThree(redirect, fresh ? 1 : 3);
        }
    }
    return log + "unread \"" + rest + "\"";
}

class ConsoleInput : public ::testing::Test {
protected:
    // Compares the two readers on one input, for all three types, every way.
    void compare(const std::string& text)
    {
        ++count_;
        // Enough after a number for the console to find all of it in its
        // buffer.
        const std::string followed = text + std::string(24, ' ') + "8";
        compareAs<int>(text, followed);
        compareAs<float>(text, followed);
        compareAs<double>(text, followed);
    }

    long count() const { return count_; }

private:
    template <typename T>
    void compareAs(const std::string& text, const std::string& followed)
    {
        for (bool fresh : {false, true}) {
            const std::string expected = standardOutcome<T>(text, fresh);
            const std::string expectedFollowed = standardOutcome<T>(followed, fresh);
            check(consoleOutcome<T>(text, Way::whole, fresh), expected, "whole", text, fresh, typeid(T).name());
            check(consoleOutcome<T>(text, Way::byteAtATime, fresh), expected, "a byte at a time", text, fresh,
                  typeid(T).name());
            check(consoleOutcome<T>(followed, Way::whole, fresh), expectedFollowed, "followed", text, fresh,
                  typeid(T).name());
        }
    }

    void check(const std::string& got, const std::string& expected, const char* way, const std::string& text,
               bool fresh, const char* type)
    {
        if (got != expected && failures_++ < 10)
            ADD_FAILURE() << type << ", " << way << (fresh ? ", each read afresh" : "") << ", input \"" << text
                          << "\":\n  console: " << got << "\n standard: " << expected;
    }

    long count_ = 0;
    int failures_ = 0;
};

TEST_F(ConsoleInput, EdgeCasesOfTheReadingRules)
{
    const std::string cases[] = {
        // White space, blank lines and nothing at all.
        "", " ", "\n\n", " \t\n\v\f\r5 6 7", "5", "5\n", "  -3x", "abc", "x5",
        // Signs, points and exponents, complete or not.
        "+", "-", "+5", "-5", "--5", "+-5", "- 5", ".", "-.", "+.5", "-.5", ".5", "5.", "5..5", "1.5.5",
        "e5", ".e5", "1e", "1e+", "1e-", "1e5", "1E5", "1e+5", "1e-5", "1e5e5", "1e5.5", "1.e5", "0e0",
        "-0", "-0.0", "+0", "00012", "000", "0.000", "-00.00100", "0x10", "0x", "0X1p3", "1,5", "1_000",
        "2,5", "-7,", "1e5,3", "1.,5", ",5",
        // Words the stream does not read as numbers.
        "inf", "-inf", "nan", "infinity", "NAN", "i", "n",
        // Bytes beyond ASCII, and a NUL.
        "\xff" "5", "5\xa0" "6", "\xc2\xa0" "5", std::string("5\0" "6", 3),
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
        "1e99999", "1e+2147483648", "1e-2147483649", "0e99999", "0e-99999", "1e-320", "-1e-320",
        // Where a quick conversion must give way: 2^24 and 2^53 and one
        // more, powers of ten at the edge of exactness, seven and eight
        // digits on either side of a point.
        "16777216", "16777217", "16777218", "16777219", "9007199254740992", "9007199254740993",
        "9007199254740994", "9007199254740995", "1e10", "1e11", "1e22", "1e23", "1e-10", "1e-11", "1e-22",
        "1e-23", "123456789e-10", "1234567891e10", "0.1", "0.2", "0.3", "1.1", "3.14159", "2.5e-3",
        "1234567", "12345678", "123456789", "1234567.1234567", "1234567.12345678", "12345678.1",
        "0.0000001", "0.00000001", "-9999999.9999999", "0000000.5", "00000000.5",
        "0.000000000000000000000000000001", "100000000000000000000000000000000000000000",
        "1234567890123456789", "12345678901234567890", "1.234567890123456789", "0.1234567890123456789012",
        "3.40282346638528859811704183484516925440e+38", "0.70710677", "0.7071067811865476",
    };
    for (const std::string& text : cases) {
        compare(text);
        compare(text + " 12");
        compare(text + "\n-4.5e1\n");
    }
}

// Numbers with many digits: long runs of leading and trailing zeros and of
// significant digits, past every buffer a reader might keep, and past the
// 800 digits the console keeps of a number.
TEST_F(ConsoleInput, LongNumbers)
{
    for (int n : {18, 19, 20, 40, 63, 64, 65, 100, 767, 768, 799, 800, 801, 1000, 20000}) {
        compare(std::string(n, '9'));
        compare(std::string("-") + std::string(n, '1') + ".5");
        compare(std::string(n, '0') + "123");
        compare(std::string("0.") + std::string(n, '0') + "123");
        compare(std::string("1") + std::string(n, '0'));
        compare(std::string("1.") + std::string(n, '0') + "1e-5");
        compare(std::string("1e") + std::string(n, '0') + "5");
        compare(std::string("0.") + std::string(n, '3'));
        compare(std::string("1.") + std::string(n, '0') + "e" + std::string(n, '0'));
        compare(std::string(n, '1') + "e-" + std::to_string(n + 300));
    }
}

// The exact midpoints between neighbouring doubles, which need hundreds of
// digits, with the last of them made larger or smaller far beyond the
// digits the console keeps: the rounding must go the way of the tail.
TEST_F(ConsoleInput, MidpointsDecidedFarOut)
{
    std::mt19937_64 random(14);
    for (int i = 0; i < 30 * testScale; ++i) {
        // A subnormal's midpoint has the most digits; a normal one a few.
        const double low = i % 2 ? std::bit_cast<double>(random() >> 12)
                                 : std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 2000) - 1074);
        char text[2000];
        const long double mid = (static_cast<long double>(low) + std::nextafter(low, 1.0)) / 2;
        std::snprintf(text, sizeof text, "%.1100Le", mid);
        std::string exact = text;
        const std::size_t e = exact.find('e');
        std::string digits = exact.substr(0, e);
        digits.erase(digits.find_last_not_of('0') + 1);
        const std::string exponent = exact.substr(e);
        compare(digits + exponent);
        compare(digits + std::string(900, '0') + "1" + exponent);
        std::string below = digits;
        below.back() = static_cast<char>(below.back() - 1);
        compare(below + std::string(900, '9') + exponent);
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
        // Numbers as a person types them, short ones most of all.
        std::snprintf(text, sizeof text, "%.*f", static_cast<int>(random() % 9),
                      static_cast<double>(static_cast<std::int64_t>(random() % 2000001) - 1000000) /
                          static_cast<double>(1 + random() % 1000));
        compare(text);
    }
}

TEST_F(ConsoleInput, RandomStringsOfNumberCharacters)
{
    const std::string alphabet = "0123456789000111+-+-..eEeE  \n\tx,";
    std::mt19937_64 random(6);
    for (int i = 0; i < 7500 * testScale; ++i) {
        std::string text(random() % 24, ' ');
        for (char& c : text)
            c = alphabet[random() % alphabet.size()];
        compare(text);
    }
    std::printf("compared %ld inputs, each as int, float and double, three ways\n", count());
}

TEST(ConsoleInputSource, StandardInputUnlessRedirected)
{
    EXPECT_TRUE(console::readsStandardInput());
    {
        console::Redirect redirect("1");
        EXPECT_FALSE(console::readsStandardInput());
        {
            console::Redirect inner("2 x");
            int v = 0;
            console::read(v);
            EXPECT_EQ(v, 2);
            console::read(v);
            EXPECT_TRUE(console::readState().failed);
        }
        // The outer input and its state are as they were.
        int v = 0;
        console::read(v);
        EXPECT_EQ(v, 1);
        EXPECT_EQ(console::readState(), (console::ReadState{false, true}));
    }
    EXPECT_TRUE(console::readsStandardInput());
}

TEST(ConsoleInputSource, ReadCharacterTakesOneWhateverTheState)
{
    console::Redirect redirect("x7");
    int v = 3;
    console::read(v);
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(console::readState().failed);
    EXPECT_EQ(console::readCharacter(), 'x');
    EXPECT_EQ(console::readCharacter(), '7');
    EXPECT_EQ(console::readCharacter(), -1);
    EXPECT_EQ(console::readCharacter(), -1);
    EXPECT_EQ(redirect.unread(), "");
}

// The largest the program has been in memory so far.
long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A number far longer than any buffer: its characters made up as they are
// asked for, never held all at once.
class Endless : public console::Source {
public:
    Endless(std::string head, char repeated, std::size_t count, std::string tail)
        : head_(std::move(head)), repeated_(repeated), count_(count), tail_(std::move(tail))
    {
    }
    std::size_t supply(char* to, std::size_t most) override
    {
        std::size_t n = take(head_, to, most);
        const std::size_t k = std::min(most - n, count_);
        std::memset(to + n, repeated_, k);
        count_ -= k;
        n += k;
        if (count_ == 0)
            n += take(tail_, to + n, most - n);
        return n;
    }

private:
    static std::size_t take(std::string& from, char* to, std::size_t room)
    {
        const std::size_t k = std::min(room, from.size());
        std::memcpy(to, from.data(), k);
        from.erase(0, k);
        return k;
    }

    std::string head_;
    char repeated_;
    std::size_t count_;
    std::string tail_;
};

struct EndlessCase {
    const char* name;
    const char* head;
    char repeated;
    const char* tail;
};

// A read of T, then of an int: the first value, whether it failed, the
// int.
template <typename T>
std::string standardTwoReads(const std::string& text)
{
    std::istringstream in(text);
    T v = 7;
    in >> v;
    const bool failed = in.fail();
    int second = 7;
    in >> second;
    return valueBits(v) + (failed ? " failed" : "") + " then " + std::to_string(second);
}

template <typename T>
std::string consoleTwoReads(console::Source& source)
{
    console::Redirect redirect(source);
    T v = 7;
    console::read(v);
    const bool failed = console::readState().failed;
    int second = 7;
    console::read(second);
    return valueBits(v) + (failed ? " failed" : "") + " then " + std::to_string(second);
}

// Numbers of 64 megabytes (16 in the sanitizer build), then " 5", read in
// memory that does not grow with them: the value and the failure the
// standard reader gives the same number three megabytes long (past every
// buffer and every digit that can matter, so that no longer number reads
// otherwise), and the 5 after it where the first read has not failed.
TEST(ConsoleInputLength, EndlessNumbersInBoundedMemory)
{
    const EndlessCase cases[] = {
        {"ones", "", '1', ""},
        {"negative ones", "-", '1', ""},
        {"zeros then a one", "", '0', "1"},
        {"zeros after the point", "0.", '0', "1"},
        {"digits after one", "1.", '0', "1"},
        {"nines after the point", "0.", '9', ""},
        {"an exponent of zeros", "1e", '0', "5"},
        {"an exponent of nines", "1e", '9', ""},
        {"a negative exponent of nines", "1e-", '9', ""},
        {"white space before", "", ' ', "3"},
        {"blank lines before", "", '\n', "3"},
    };
    const std::size_t length = (std::size_t(16) << 20) * testScale;
    std::vector<std::string> expected;
    for (const EndlessCase& c : cases) {
        const std::string shorter = c.head + std::string(std::size_t(3) << 20, c.repeated) + c.tail + " 5";
        expected.push_back(standardTwoReads<int>(shorter) + "; " + standardTwoReads<float>(shorter) + "; " +
                           standardTwoReads<double>(shorter));
    }
    // The standard reader's own copies of the numbers are behind the peak
    // now; the console holds a buffer and a number's 800 digits.
    const long before = peakKilobytes();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const EndlessCase& c = cases[i];
        auto source = [&] { return Endless(c.head, c.repeated, length, std::string(c.tail) + " 5"); };
        Endless asInt = source();
        Endless asFloat = source();
        Endless asDouble = source();
        const std::string got = consoleTwoReads<int>(asInt) + "; " + consoleTwoReads<float>(asFloat) + "; " +
                                consoleTwoReads<double>(asDouble);
        EXPECT_EQ(got, expected[i]) << c.name;
    }
    const long grown = peakKilobytes() - before;
    EXPECT_LT(grown, static_cast<long>(length / 4 / 1024))
        << "reading numbers of " << (length >> 20) << " MB made the peak grow by " << grown << " KB";
}

} // namespace
