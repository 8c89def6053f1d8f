// "Complex No": sum, difference, product and quotient of two complex
// numbers in float, and the square roots of one in double.
#include "algebra/algebra.h"

#include "common/console.h"
#include "common/single.h"
#include "mathlib/elementary.h"

namespace {

// +/-(u+iv): u = sqrt((r + a) / 2), v = s sqrt((r - a) / 2) with r = |a+ib|
// and s the sign of b. s is +1 for b = 0 and -0 (either sign gives the
// same pair) and for not-a-number.
void squareRoot(double a, double b)
{
    double r = powerfunction(a * a + b * b, 0.5);
    double s = b < 0 ? -1.0 : 1.0;
    double u = powerfunction((r + a) / 2, 0.5);
    double v = s * powerfunction((r - a) / 2, 0.5);
    console::text("+/-(");
    console::number(u);
    console::text("+i");
    console::number(v);
    console::text(")");
}

} // namespace

void complexno()
{
    float a = 0, b = 0, c = 0, d = 0;
    int choice = console::ask<int>("Give the choice:1.Addition of complex numbers 2.Subtraction of complex numbers "
                                   "3.Multiplication of complex numbers 4.Division of complex numbers "
                                   "5.Square root of of complex number");
    if (choice < 1 || choice > 5) {
        console::text("What???");
        return;
    }
    console::askInline("Give the first complex number a+ib.Give a,b", a, b);
    if (choice == 5) {
        squareRoot(a, b);
        return;
    }
    console::askInline("Give the second complex number c+id.Give c,d", c, d);

    // Each part is formed in double from the float inputs, then rounded.
    double ad = a, bd = b, cd = c, dd = d;
    float re = 0, im = 0;
    const char* heading = "";
    switch (choice) {
    case 1:
        heading = "The sum of complex numbers is ";
        re = toSingle(ad + cd);
        im = toSingle(bd + dd);
        break;
    case 2:
        heading = "The difference of complex numbers is ";
        re = toSingle(ad - cd);
        im = toSingle(bd - dd);
        break;
    case 3:
        heading = "The product of complex numbers is ";
        re = toSingle(ad * cd - bd * dd);
        im = toSingle(bd * cd + ad * dd);
        break;
    default:
        heading = "The division of complex numbers gives ";
        re = toSingle((ad * cd + bd * dd) / (cd * cd + dd * dd));
        im = toSingle((bd * cd - ad * dd) / (cd * cd + dd * dd));
        break;
    }
    console::text(heading);
    console::number(re);
    console::text("+i(");
    console::number(im);
    console::text(")");
}
