// "Integral": antiderivatives of five fixed templates, printed as formulas
// without a constant of integration. Every value is a float, and each
// printed quotient is one float division of float operands (the correctly
// rounded quotient, as a double division rounded to float would give).
#include "calculus/calculus.h"

#include "calculus/polynomial.h"
#include "common/console.h"

namespace {

// a0 + a1 x + ... + ad x^d gives (a0/1)x^1+(a1/2)x^2+...; degree 0 is
// refused, the constant being template 4.
void polynomial()
{
    float A[calculus::maxDegree + 1];
    const int degree = calculus::readPolynomial(1, A);
    for (int j = 0; j <= degree; ++j) {
        // A float quotient; j + 1, at most 11, is exact as a float.
        float term = A[j] / static_cast<float>(j + 1);
        console::number(term);
        console::text("x^");
        console::number(j + 1);
        if (j < degree)
            console::text("+");
    }
}

} // namespace

void integralfn()
{
    float a = 0, m = 0, b = 0, n = 0, c = 0;
    int choice = console::ask<int>("Give command 1.ae^(mx)+be^(-nx) 2.asinmx+bcosnx 3.a/x 4.c 5.a0+a1x+a2(x^2)+...");
    switch (choice) {
    case 1: {
        console::ask("Give the values of a,m,b,n", a, m, b, n);
        float first = a / m;
        float second = (-b) / n;
        // The second exponential closes its parenthesis before the x.
        console::number(first);
        console::text("e^(");
        console::number(m);
        console::text("x)+(");
        console::number(second);
        console::text(")e^(-");
        console::number(n);
        console::text(")x");
        break;
    }
    case 2: {
        console::ask("Give the values of a,m,b,n", a, m, b, n);
        float first = (-a) / m;
        float second = b / n;
        console::number(first);
        console::text("cos(");
        console::number(m);
        console::text("x)+(");
        console::number(second);
        console::text(")sin(");
        console::number(n);
        console::text("x)");
        break;
    }
    case 3:
        console::ask("Give a", a);
        console::number(a);
        console::text("logx");
        break;
    case 4:
        console::askInline("Give c", c);
        console::number(c);
        console::text("x");
        break;
    case 5:
        polynomial();
        break;
    default:
        // A choice outside the menu ends the dialog without a word.
        break;
    }
}
