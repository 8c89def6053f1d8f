// The key wait away from a terminal: it takes exactly one character of what
// the dialogs read and have not read yet, so what follows it is still
// there; the Matrix product ends with that wait, the sum does not. The
// dialogs' input comes from a console::Redirect, and once from standard
// input on a real pipe.
#include "algebra/algebra.h"
#include "common/console.h"
#include "common/keywait.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace {

TEST(KeyWait, TakesOneCharacterAndLeavesTheRest)
{
    console::Redirect redirect("5\nkx y");
    int n = 0;
    console::read(n);
    EXPECT_EQ(n, 5);
    // The line end after the number is the next character, so it is the key.
    EXPECT_EQ(console::waitKey(), '\n');
    EXPECT_EQ(console::waitKey(), 'k');
    EXPECT_EQ(redirect.unread(), "x y");
}

TEST(KeyWait, TakesTheCharacterAFailedReadLeft)
{
    console::Redirect redirect("x7");
    int n = 3;
    console::read(n);
    EXPECT_TRUE(console::readState().failed);
    EXPECT_EQ(console::waitKey(), 'x');
    EXPECT_EQ(console::waitKey(), '7');
}

TEST(KeyWait, ReturnsAtTheEndOfInput)
{
    console::Redirect redirect("1");
    EXPECT_EQ(console::waitKey(), '1');
    EXPECT_EQ(console::waitKey(), -1);
    EXPECT_EQ(console::waitKey(), -1);
}

// Standard input a pipe holding "p": a Redirect's bytes come first, and
// standard input is left alone until the Redirect ends.
TEST(KeyWait, TakesTheRedirectsBytesThenStandardInputs)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(write(ends[1], "p", 1), 1);
    close(ends[1]);
    const int saved = dup(STDIN_FILENO);
    dup2(ends[0], STDIN_FILENO);
    close(ends[0]);
    int first = 0;
    std::string rest;
    {
        console::Redirect redirect("ab");
        first = console::waitKey();
        rest = redirect.unread();
    }
    const int fromPipe = console::readCharacter();
    dup2(saved, STDIN_FILENO);
    close(saved);
    EXPECT_EQ(first, 'a');
    EXPECT_EQ(rest, "b");
    EXPECT_EQ(fromPipe, 'p');
}

// Choice, sizes of both factors, the two elements; "XY" follows the last.
TEST(KeyWait, MatrixProductEndsWithOneKey)
{
    console::Redirect redirect("3\n1 1\n1 1\n2\n3\nXY");
    matrixfn();
    const std::string output = redirect.output();
    EXPECT_NE(output.find("6 \n"), std::string::npos) << output;
    EXPECT_EQ(redirect.unread(), "XY");
}

TEST(KeyWait, MatrixSumEndsWithoutOne)
{
    console::Redirect redirect("1\n1 1\n2\n3\nXY");
    matrixfn();
    const std::string output = redirect.output();
    EXPECT_NE(output.find("5\t\n"), std::string::npos) << output;
    EXPECT_EQ(redirect.unread(), "\nXY");
}

} // namespace
