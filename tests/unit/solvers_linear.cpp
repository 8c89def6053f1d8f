// The linear-equation dialog at its full table size, too bulky for the
// whole-run table: 100 equations are solved, 101 are refused.
#include "solvers/solvers.h"

#include "common/console.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string runLinear(const std::string& input)
{
    console::Redirect redirect(input);
    lineareqn();
    return redirect.output();
}

// Identity system of n equations with constants 1 .. n.
std::string identitySystem(int n)
{
    std::string s = std::to_string(n) + "\n";
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            s += (i == j ? "1 " : "0 ");
    for (int i = 0; i < n; ++i)
        s += std::to_string(i + 1) + " ";
    return s + "\n";
}

TEST(SolversLinear, HundredEquationsFillTheTables)
{
    std::string out = runLinear(identitySystem(100));
    EXPECT_EQ(out.find("Bad input"), std::string::npos);
    std::string lastRow;
    for (int j = 0; j < 99; ++j)
        lastRow += "0 ";
    lastRow += "1  100\n";
    EXPECT_NE(out.find("\n" + lastRow + "X[0] is: 1\n"), std::string::npos);
    std::string tail = "X[98] is: 99\nX[99] is: 100\n";
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
}

TEST(SolversLinear, HundredAndOneEquationsAreRefused)
{
    EXPECT_EQ(runLinear(identitySystem(101)), "Enter the number of equations involved\nBad input");
}

} // namespace
