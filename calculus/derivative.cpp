// "Diffn": derivatives of six fixed templates, printed as formulas. The
// template parameters are doubles; the polynomial coefficients are floats.
#include "calculus/calculus.h"

#include "common/console.h"

#include <iostream>

namespace {

// Largest degree the coefficient table holds.
constexpr int maxDegree = 10;

void readFour(double& a, double& m, double& b, double& n)
{
    std::cin >> a;
    std::cin >> m;
    std::cin >> b;
    std::cin >> n;
}

// a0 + a1 x + ... + al x^l gives 1a1x^0+2a2x^1+...; a0 is read but has no
// term, so degree 0 writes nothing at all.
void polynomial()
{
    int l = 0;
    console::text("Give the degree of polynomial");
    std::cin >> l;
    if (l < 0 || l > maxDegree) {
        console::text("Bad input");
        return;
    }
    float A[maxDegree + 1] = {};
    console::line("In polynomial a0+a1x+a2x^2+..... give the values of a0,a1,a2...an");
    for (int j = 0; j <= l; ++j)
        std::cin >> A[j];
    for (int j = 1; j <= l; ++j) {
        float term = static_cast<float>(j) * A[j];
        console::number(term);
        console::text("x^");
        console::number(j - 1);
        if (j < l)
            console::text("+");
    }
}

} // namespace

void differentialfn()
{
    int x = 0;
    double a = 0, m = 0, b = 0, n = 0, c = 0;
    console::line("Give choice 1.ae^(mx)+b^e(-nx) 2.aSinmx+bCosnx 3.nth degree polynomial "
                  "4.alognx 5.aTan(mx)+bSec(nx) 6.c");
    std::cin >> x;
    switch (x) {
    case 1:
        console::text("Give a,m,b,n");
        readFour(a, m, b, n);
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
        console::line("Give a,m,b,n");
        readFour(a, m, b, n);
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
        console::text("Give a,n");
        std::cin >> a;
        std::cin >> n;
        console::number(a * n);
        console::text("/x");
        break;
    case 5:
        // The m and n of the fragments are letters, not the values.
        console::text("Give a,m,b,n");
        readFour(a, m, b, n);
        console::number(a * m);
        console::text("(Secmx)^2+");
        console::number(b * n);
        console::text("Secmx.Tannx");
        break;
    case 6:
        console::text("Give c");
        std::cin >> c;
        console::text("0");
        break;
    default:
        console::text("Error");
        break;
    }
}
