// "Integral": antiderivatives of five fixed templates, printed as formulas
// without a constant of integration. Every value is a float, and each
// printed quotient is one float division of float operands (the correctly
// rounded quotient, as a double division rounded to float would give).
#include "calculus/calculus.h"

#include "common/console.h"

#include <iostream>

namespace {

// Largest degree the coefficient table holds.
constexpr int maxDegree = 10;

void readFour(float& a, float& m, float& b, float& n)
{
    std::cin >> a;
    std::cin >> m;
    std::cin >> b;
    std::cin >> n;
}

// a0 + a1 x + ... + al x^l gives (a0/1)x^1+(a1/2)x^2+...; degree 0 is
// refused, the constant being template 4.
void polynomial()
{
    int l = 0;
    console::text("Give the degree of polynomial");
    std::cin >> l;
    if (l <= 0 || l > maxDegree) {
        console::text("Bad input");
        return;
    }
    float A[maxDegree + 1] = {};
    console::line("In polynomial a0+a1x+a2x^2+..... give the values of a0,a1,a2...an");
    for (int j = 0; j <= l; ++j)
        std::cin >> A[j];
    for (int j = 0; j <= l; ++j) {
        float term = A[j] / static_cast<float>(j + 1);
        console::number(term);
        console::text("x^");
        console::number(j + 1);
        if (j < l)
            console::text("+");
    }
}

} // namespace

void integralfn()
{
    int x = 0;
    float a = 0, m = 0, b = 0, n = 0, c = 0;
    console::line("Give command 1.ae^(mx)+be^(-nx) 2.asinmx+bcosnx 3.a/x 4.c 5.a0+a1x+a2(x^2)+...");
    std::cin >> x;
    switch (x) {
    case 1: {
        console::line("Give the values of a,m,b,n");
        readFour(a, m, b, n);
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
        console::line("Give the values of a,m,b,n");
        readFour(a, m, b, n);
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
        console::line("Give a");
        std::cin >> a;
        console::number(a);
        console::text("logx");
        break;
    case 4:
        console::text("Give c");
        std::cin >> c;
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
