// The key wait away from a terminal: standard input is a real pipe, read
// through std::cin as the dialogs read it. The wait takes exactly one
// character of what std::cin has not read yet, so what follows it is still
// there; the Matrix product ends with that wait, the sum does not.
#include "algebra/algebra.h"
#include "common/keywait.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// For the length of one test: standard input is a pipe holding the bytes,
// then its end, and std::cout writes into a string.
class PipedConsole {
public:
    explicit PipedConsole(const std::string& bytes)
    {
        int ends[2];
        EXPECT_EQ(pipe(ends), 0);
        EXPECT_EQ(write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        close(ends[1]);
        savedInput_ = dup(STDIN_FILENO);
        dup2(ends[0], STDIN_FILENO);
        close(ends[0]);
        std::cin.clear();
        std::clearerr(stdin);
        savedOutput_ = std::cout.rdbuf(output_.rdbuf());
    }

    ~PipedConsole()
    {
        // What is left in the stream's buffer goes with the pipe.
        std::cin.clear();
        std::cin.ignore(std::numeric_limits<std::streamsize>::max());
        std::cin.clear();
        std::clearerr(stdin);
        dup2(savedInput_, STDIN_FILENO);
        close(savedInput_);
        std::cout.rdbuf(savedOutput_);
    }

    std::string output() const { return output_.str(); }

private:
    int savedInput_;
    std::ostringstream output_;
    std::streambuf* savedOutput_;
};

TEST(KeyWait, TakesOneCharacterAndLeavesTheRest)
{
    PipedConsole console("5\nkx y");
    int n = 0;
    std::cin >> n;
    EXPECT_EQ(n, 5);
    // The line end after the number is the next character, so it is the key.
    EXPECT_EQ(console::waitKey(), '\n');
    EXPECT_EQ(console::waitKey(), 'k');
    std::string rest;
    std::cin >> rest;
    EXPECT_EQ(rest, "x");
}

TEST(KeyWait, TakesTheCharacterAFailedReadLeft)
{
    PipedConsole console("x7");
    int n = 3;
    std::cin >> n;
    EXPECT_TRUE(std::cin.fail());
    EXPECT_EQ(console::waitKey(), 'x');
    EXPECT_EQ(console::waitKey(), '7');
}

TEST(KeyWait, ReturnsAtTheEndOfInput)
{
    PipedConsole console("1");
    EXPECT_EQ(console::waitKey(), '1');
    EXPECT_EQ(console::waitKey(), -1);
    EXPECT_EQ(console::waitKey(), -1);
}

TEST(KeyWait, ReadsABufferHandedToTheStream)
{
    PipedConsole console("p");
    std::istringstream given("ab");
    std::streambuf* saved = std::cin.rdbuf(given.rdbuf());
    int first = console::waitKey();
    int next = std::cin.get();
    std::cin.rdbuf(saved);
    EXPECT_EQ(first, 'a');
    EXPECT_EQ(next, 'b');
    // Standard input was left alone.
    EXPECT_EQ(std::cin.get(), 'p');
}

// Choice, sizes of both factors, the two elements; "XY" follows the last.
TEST(KeyWait, MatrixProductEndsWithOneKey)
{
    PipedConsole console("3\n1 1\n1 1\n2\n3\nXY");
    matrixfn();
    EXPECT_NE(console.output().find("6 \n"), std::string::npos) << console.output();
    EXPECT_EQ(std::cin.get(), 'X');
}

TEST(KeyWait, MatrixSumEndsWithoutOne)
{
    PipedConsole console("1\n1 1\n2\n3\nXY");
    matrixfn();
    EXPECT_NE(console.output().find("5\t\n"), std::string::npos) << console.output();
    EXPECT_EQ(std::cin.get(), '\n');
}

} // namespace
