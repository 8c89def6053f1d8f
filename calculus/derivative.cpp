// "Diffn": derivatives of six fixed templates, printed as formulas. The
// template parameters are doubles; the polynomial coefficients are floats.
#include "calculus/calculus.h"

#include "calculus/polynomial.h"
#include "common/console.h"

namespace {

// a0 + a1 x + ... + ad x^d gives 1a1x^0+2a2x^1+...; a0 is read but has no
// term, so degree 0 writes nothing at all.
void polynomial()
{
    float A[calculus::maxDegree + 1];
    const int degree = calculus::readPolynomial(0, A);
    for (int j = 1; j <= degree; ++j) {
        // A float product; j, at most 10, is exact as a float.
        float term = static_cast<float>(j) * A[j];
        console::number(term);
        console::text("x^");
        console::number(j - 1);
        if (j < degree)
            console::text("+");
    }
}

} // namespace

void differentialfn()
{
    double a = 0, m = 0, b = 0, n = 0, c = 0;
    int choice = console::ask<int>("Give choice 1.ae^(mx)+b^e(-nx) 2.aSinmx+bCosnx 3.nth degree polynomial "
                                   "4.alognx 5.aTan(mx)+bSec(nx) 6.c");
    switch (choice) {
    case 1:
        console::askInline("Give a,m,b,n", a, m, b, n);
        console::number(a * m);
        console::text("e^(");
        console::number(m);
        console::text("x)+");
        console::number((-b) * n);
        console::text("e^(-");
        console::number(n);
        console::text("x)");
        console::endline();
        break;
    case 2:
        console::ask("Give a,m,b,n", a, m, b, n);
        console::number(a * m);
        console::text("Cos");
        console::number(m);
        console::text("x+");
        console::number((-b) * n);
        console::text("Sin");
        console::number(n);
        console::text("x");
        console::endline();
        break;
    case 3:
        polynomial();
        break;
    case 4:
        console::askInline("Give a,n", a, n);
        console::number(a * n);
        console::text("/x");
        break;
    case 5:
        // The m and n of the fragments are letters, not the values.
        console::askInline("Give a,m,b,n", a, m, b, n);
        console::number(a * m);
        console::text("(Secmx)^2+");
        console::number(b * n);
        console::text("Secmx.Tannx");
        break;
    case 6:
        console::askInline("Give c", c);
        console::text("0");
        break;
    default:
        console::text("Error");
        break;
    }
}
