// "Quad Eqn": the roots of a*x^2 + b*x + c = 0 by the quadratic formula.
#include "solvers/solvers.h"

#include "common/console.h"
#include "mathlib/elementary.h"

#include <iostream>
#include <limits>

namespace {

void writeRoots(double g, double h)
{
    console::text("Solutions are");
    console::number(g);
    console::text("and");
    console::number(h);
}

} // namespace

// Writes the roots itself, with no separators and no end of line.
// a = 0: the linear root -c / b ("Solution is"), or "Bad input" when b is
// 0 as well. A zero discriminant writes the double root b / (-2a) twice.
// Otherwise both roots come from powerfunction(t, 0.5), taken once for
// each root; a negative discriminant gives two not-a-numbers.
// Returns the single root written, 0 for "Bad input", and not-a-number
// after two distinct roots.
double quadratic_eq_soln(double a, double b, double c)
{
    if (a == 0) {
        if (b == 0) {
            console::text("Bad input");
            return 0;
        }
        double x = -c / b;
        console::text("Solution is");
        console::number(x);
        return x;
    }
    double t = b * b + (a * (-4)) * c;
    if (t != 0) {
        double g = (powerfunction(t, 0.5) - b) / (a + a);
        double h = (-b - powerfunction(t, 0.5)) / (a + a);
        writeRoots(g, h);
        return std::numeric_limits<double>::quiet_NaN();
    }
    double r = b / (-2 * a);
    writeRoots(r, r);
    return r;
}

void quadraticDialog()
{
    double a = 0;
    double b = 0;
    double c = 0;
    console::line("Enter the value of a");
    std::cin >> a;
    console::line("Enter the value of b");
    std::cin >> b;
    console::line("Enter the value of c");
    std::cin >> c;
    quadratic_eq_soln(a, b, c);
}
