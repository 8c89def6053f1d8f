// console::readEach against the reads it stands for: for every input,
// reading a table of n values with readEach must store the same bits in
// every element, leave std::cin in the same state with the same characters
// unread, and leave the tied stream with the same output and state, as n
// reads `std::cin >> values[i]`, one after the other. For ints, floats and
// doubles; inputs with failures at every position, the end of input at
// every position, buffers that hand out a few characters at a time or
// throw when asked for more; a stream that has failed before, one that
// does not skip white space, one that throws, one reading hexadecimal.
#include "common/console.h"
#include "common/prompt.h"
#include "tests/unit/test_scale.h"
#include "tests/unit/value_bits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

namespace {

// Standard input as the test gives it: the text, handed out at most
// `chunk` characters at a time (each refill a call of underflow), and,
// when throwAt is set, an exception instead of the character at that
// position.
class Input : public std::streambuf {
public:
    Input(std::string text, std::size_t chunk, std::size_t throwAt = std::string::npos)
        : text_(std::move(text)), chunk_(chunk), throwAt_(throwAt)
    {
        setg(text_.data(), text_.data(), text_.data());
    }

    // How far it has handed out, and the rest after the read position.
    std::size_t position() const { return static_cast<std::size_t>(gptr() - text_.data()); }
    std::string rest() const { return text_.substr(position()); }
    int refills() const { return refills_; }

protected:
    int_type underflow() override
    {
        ++refills_;
        const std::size_t at = position();
        if (at == throwAt_)
            throw std::runtime_error("input failed");
        if (at >= text_.size())
            return traits_type::eof();
        std::size_t end = std::min(text_.size(), at + chunk_);
        if (throwAt_ > at && throwAt_ < end)
            end = throwAt_;
        setg(text_.data(), text_.data() + at, text_.data() + end);
        return traits_type::to_int_type(*gptr());
    }

private:
    std::string text_;
    std::size_t chunk_;
    std::size_t throwAt_;
    int refills_ = 0;
};

// A tied stream's buffer that keeps what is written and can fail its
// flushes.
class TiedOutput : public std::stringbuf {
public:
    explicit TiedOutput(bool failing) : failing_(failing) {}

protected:
    int sync() override { return failing_ ? -1 : 0; }

private:
    bool failing_;
};

// The ways std::cin can be set up for a read.
struct Reading {
    std::size_t chunk = 4096;
    std::size_t throwAt = std::string::npos;
    std::ios_base::iostate before = std::ios_base::goodbit;  // its state at the start
    bool noSkip = false;
    bool hex = false;
    std::ios_base::iostate exceptions = std::ios_base::goodbit;
    bool tied = true;
    bool tieFails = false;
    bool tiePending = false;  // the tied stream has output waiting for its flush
};

// Everything a reading leaves that a dialog or a person could see.
template <typename T>
std::string outcome(const std::string& text, int n, const Reading& how, bool table)
{
    Input input(text, how.chunk, how.throwAt);
    TiedOutput tiedBuffer(how.tieFails);
    std::ostream tied(&tiedBuffer);
    if (how.tiePending)
        tied << "prompt";

    std::streambuf* savedBuffer = std::cin.rdbuf(&input);
    std::ostream* savedTie = std::cin.tie(how.tied ? &tied : nullptr);
    const std::ios_base::fmtflags savedFlags = std::cin.flags();
    std::cin.clear(how.before);
    if (how.noSkip)
        std::cin.unsetf(std::ios_base::skipws);
    if (how.hex)
        std::cin.setf(std::ios_base::hex, std::ios_base::basefield);

    std::vector<T> values(static_cast<std::size_t>(n), T(7));
    std::string thrown = "none";
    try {
        std::cin.exceptions(how.exceptions);
        if (table) {
            console::readEach(std::span<T>(values));
        } else {
            for (T& v : values)
                console::read(v);
        }
    } catch (const std::ios_base::failure&) {
        thrown = "failure";
    } catch (const std::exception& e) {
        thrown = e.what();
    }

    std::string log = "thrown " + thrown + "; values";
    for (T v : values)
        log += " " + valueBits(v);
    log += "; state " + std::to_string(static_cast<int>(std::cin.rdstate()));
    log += "; unread \"" + input.rest() + "\"";
    log += "; tied \"" + tiedBuffer.str() + "\" state " + std::to_string(static_cast<int>(tied.rdstate()));

    std::cin.exceptions(std::ios_base::goodbit);
    std::cin.flags(savedFlags);
    std::cin.tie(savedTie);
    std::cin.rdbuf(savedBuffer);
    std::cin.clear();
    return log;
}

class ConsoleTable : public ::testing::Test {
protected:
    static void SetUpTestSuite() { console::start(); }

    void compare(const std::string& text, int n, const Reading& how = {})
    {
        ++count_;
        compareAs<int>(text, n, how);
        compareAs<float>(text, n, how);
        compareAs<double>(text, n, how);
    }

    long count() const { return count_; }

private:
    template <typename T>
    void compareAs(const std::string& text, int n, const Reading& how)
    {
        const std::string expected = outcome<T>(text, n, how, false);
        const std::string got = outcome<T>(text, n, how, true);
        if (got != expected && failures_++ < 10)
            ADD_FAILURE() << typeid(T).name() << ", " << n << " values, chunk " << how.chunk << ", throw at "
                          << static_cast<long>(how.throwAt) << ", state before " << how.before
                          << (how.noSkip ? ", noskipws" : "") << (how.hex ? ", hex" : "")
                          << ", exceptions " << how.exceptions << (how.tied ? "" : ", untied")
                          << (how.tieFails ? ", tie fails" : "") << (how.tiePending ? ", tie pending" : "")
                          << ", input \"" << text << "\":\n readEach: " << got << "\n     read: " << expected;
    }

    long count_ = 0;
    int failures_ = 0;
};

const char* const inputs[] = {
    "", " ", "\n\n", "1 2 3 4 5 6 7 8", " \t\n\v\f\r5 6 7", "5", "5\n", "  -3x 4", "abc 1", "1 x 2", "1 2 x",
    "+", "-", "+5 -5", "--5", "- 5", ".", "-.", "+.5 -.5", ".5 5.", "5..5", "1.5.5", "e5", "1e", "1e+", "1e-",
    "1e5 1E5", "1e+5 1e-5", "1e5e5", "1.e5 0e0", "-0 -0.0 +0", "00012 000", "0x10 0x", "1,5", "inf nan",
    "2147483647 2147483648", "-2147483648 -2147483649", "9223372036854775808 -9223372036854775809",
    "99999999999999999999999", "3.4028235e38 3.4028236e38 1e39", "1.4e-45 7e-46 1e-50",
    "1.7976931348623158e308 1.8e308 -1e400", "4.9406564584124654e-324 2e-324", "16777217 9007199254740993",
    "0.000000000000000000000000000001", "1234567890123456789 12345678901234567890", "0.1 0.2 0.3",
    "995 -4 -5 0 3\n1 7 4 8 -5\n", "-12.34 5.6 -0.07 25.5 3\n", "1\n\n\n2\n", "7 ", "7\t", "7\n",
};

TEST_F(ConsoleTable, EdgeCasesAndEveryLength)
{
    for (const char* text : inputs)
        for (int n = 0; n <= 7; ++n)
            compare(text, n);
}

// Each refill a few characters long, so that numbers and the white space
// between them are split across refills at every place.
TEST_F(ConsoleTable, SmallRefills)
{
    for (std::size_t chunk : {1, 2, 3, 5})
        for (const char* text : inputs)
            compare(text, 5, Reading{.chunk = chunk});
}

// A buffer that throws, at every position of the input and with refills
// of every size: the stream goes bad as the standard extraction leaves it.
TEST_F(ConsoleTable, BufferThatThrows)
{
    for (const char* text : {"12 -3.5 4e2 x", "  7\n8 9", "1e+ 5", "-"}) {
        const std::string s = text;
        for (std::size_t at = 0; at <= s.size(); ++at)
            for (std::size_t chunk : {1, 2, 4096})
                compare(s, 4, Reading{.chunk = chunk, .throwAt = at});
    }
}

// A stream that has failed or reached the end before: nothing is taken.
// One that does not skip white space, one that reads hexadecimal ints, one
// whose failures throw (those take the stream's own reads).
TEST_F(ConsoleTable, OtherStreamStates)
{
    using S = std::ios_base;
    for (const char* text : inputs) {
        for (S::iostate before : {S::failbit, S::eofbit, S::badbit, S::eofbit | S::failbit})
            compare(text, 3, Reading{.before = before});
        compare(text, 3, Reading{.noSkip = true});
        compare(text, 3, Reading{.chunk = 1, .noSkip = true});
        compare(text, 3, Reading{.hex = true});
        compare(text, 3, Reading{.exceptions = S::failbit});
        compare(text, 3, Reading{.exceptions = S::eofbit | S::failbit | S::badbit});
    }
}

// The tied stream: flushed before the reads, with what it had waiting; a
// flush that fails leaves it as the flushes before every read leave it.
TEST_F(ConsoleTable, TheTiedStream)
{
    for (const char* text : inputs) {
        compare(text, 3, Reading{.tied = false});
        compare(text, 3, Reading{.tiePending = true});
        compare(text, 3, Reading{.tieFails = true});
        compare(text, 3, Reading{.tieFails = true, .tiePending = true});
        compare(text, 0, Reading{.tiePending = true});
    }
}

// Random strings over the characters numbers are made of, read as tables
// of random lengths, whole and a character at a time; and long tables of
// numbers such as a person types, as Linear Eqn reads them.
TEST_F(ConsoleTable, RandomTables)
{
    const std::string alphabet = "0123456789000111+-+-..eEeE    \n\tx";
    std::mt19937_64 random(9);
    for (int i = 0; i < 2000 * testScale; ++i) {
        std::string text(random() % 40, ' ');
        for (char& c : text)
            c = alphabet[random() % alphabet.size()];
        const int n = static_cast<int>(random() % 10);
        compare(text, n);
        compare(text, n, Reading{.chunk = 1 + random() % 4});
    }
    for (int i = 0; i < 20 * testScale; ++i) {
        std::string text;
        for (int j = 0; j < 150; ++j) {
            const int whole = static_cast<int>(random() % 2001) - 1000;
            text += std::to_string(whole);
            if (random() % 3 == 0)
                text += "." + std::to_string(random() % 1000);
            if (random() % 5 == 0)
                text += "e" + std::to_string(static_cast<int>(random() % 81) - 40);
            text += random() % 10 == 0 ? "\n" : " ";
        }
        if (random() % 2)
            text[random() % text.size()] = 'x';  // a failure somewhere
        compare(text, 100);
        compare(text, 160);
        compare(text, 100, Reading{.chunk = 7});
    }
    std::printf("compared %ld tables, each as ints, floats and doubles\n", count());
}

// Reads with nothing left in the buffer take a refill each, and readEach
// asks for no more refills than the reads do.
TEST_F(ConsoleTable, RefillsAsTheReadsMakeThem)
{
    for (const char* text : inputs) {
        for (std::size_t chunk : {1, 3}) {
            int refills[2];
            for (bool table : {false, true}) {
                Input input(text, chunk);
                std::streambuf* saved = std::cin.rdbuf(&input);
                std::cin.clear();
                float values[4] = {};
                if (table)
                    console::readEach(std::span<float>(values));
                else
                    for (float& v : values)
                        console::read(v);
                refills[table] = input.refills();
                std::cin.rdbuf(saved);
                std::cin.clear();
            }
            EXPECT_EQ(refills[1], refills[0]) << "chunk " << chunk << ", input \"" << text << "\"";
        }
    }
}

} // namespace
