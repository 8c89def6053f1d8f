// "Diffn": derivatives of six fixed templates, printed as formulas. The
// template parameters are doubles; the polynomial coefficients are floats.
#include "calculus/calculus.h"

#include "common/console.h"
#include "common/prompt.h"

namespace {

// Largest degree the coefficient table holds.
constexpr int maxDegree = 10;

// a0 + a1 x + ... + ad x^d gives 1a1x^0+2a2x^1+...; a0 is read but has no
// term, so degree 0 writes nothing at all.
void polynomial()
{
    int degree = 0;
    console::askInline("Give the degree of polynomial", degree);
    if (degree < 0 || degree > maxDegree) {
        console::text("Bad input");
        return;
    }
    float A[maxDegree + 1] = {};
    console::line("In polynomial a0+a1x+a2x^2+..... give the values of a0,a1,a2...an");
    for (int j = 0; j <= degree; ++j)
        console::read(A[j]);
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
