// "Quad Eqn": the roots of a*x^2 + b*x + c = 0 by the quadratic formula.
#include "solvers/solvers.h"

#include "common/console.h"
#include "mathlib/elementary.h"

namespace {

void writeRoots(double g, double h)
{
    console::text("Solutions are");
    console::number(g);
    console::text("and");
    console::number(h);
}

// A zero of either sign as +0, so that it is written "0".
double withoutNegativeZero(double v)
{
    return v == 0 ? 0.0 : v;
}

} // namespace

// Writes the roots itself, with no separators and no end of line.
// a = 0: the linear root -c / b ("Solution is"), or "Bad input" when b is
// 0 as well. A zero discriminant writes the double root b / (-2a) twice.
// These two roots write a zero as 0, never -0. Otherwise both roots come
// from powerfunction(t, 0.5), taken once for each root, and keep the sign
// they come out with; a negative discriminant gives two not-a-numbers.
void quadratic_eq_soln(double a, double b, double c)
{
    if (a == 0) {
        if (b == 0) {
            console::text("Bad input");
            return;
        }
        console::text("Solution is");
        console::number(withoutNegativeZero(-c / b));
        return;
    }
    double t = b * b + (a * (-4)) * c;
    if (t != 0) {
        double g = (powerfunction(t, 0.5) - b) / (a + a);
        double h = (-b - powerfunction(t, 0.5)) / (a + a);
        writeRoots(g, h);
        return;
    }
    double r = withoutNegativeZero(b / (-2 * a));
    writeRoots(r, r);
}

void quadraticDialog()
{
    double a = console::ask<double>("Enter the value of a");
    double b = console::ask<double>("Enter the value of b");
    double c = console::ask<double>("Enter the value of c");
    quadratic_eq_soln(a, b, c);
}
