// "Cubic Eqn": classifies the roots of a*x^3 + b*x^2 + c*x + d = 0 by the
// sign of the discriminant.
#include "solvers/solvers.h"

#include "common/console.h"
#include "common/single.h"

// The discriminant 18abcd - 4b^3 d + b^2 c^2 - 4ac^3 - 27a^2 d^2: each term
// a left-to-right product in double, the terms summed in double in that
// order, the sum rounded to float once. Not-a-number counts as negative.
void cubicrootsequation(float a, float b, float c, float d)
{
    double da = a;
    double db = b;
    double dc = c;
    double dd = d;
    double term1 = 18 * da * db * dc * dd;
    double term2 = -4 * db * db * db * dd;
    double term3 = db * db * dc * dc;
    double term4 = -4 * da * dc * dc * dc;
    double term5 = -27 * da * da * dd * dd;
    float delta = toSingle(term1 + term2 + term3 + term4 + term5);
    if (delta > 0)
        console::text("Eqn has 3 distinct real roots");
    else if (delta == 0)
        console::text("Eqn has multiple roots and all are real");
    else
        console::text("1 real root, 2 non real complex conjugate roots");
}

// a, b and c are read as doubles, d as an int (a reply of 2.5 gives 2 and
// leaves ".5" unread); all four reach the classifier as floats.
void cubicDialog()
{
    double a = console::ask<double>("Enter the value of a");
    double b = console::ask<double>("Enter the value of b");
    double c = console::ask<double>("Enter the value of c");
    int d = console::ask<int>("Enter the value of d");
    cubicrootsequation(toSingle(a), toSingle(b), toSingle(c), static_cast<float>(d));
}
