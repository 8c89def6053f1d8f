/*
 * Prompts for a degree, checks its range, then fills the caller's coefficient table from the
 * console.
 */
#include "calculus/polynomial.h"

#include "common/console.h"

namespace calculus {

int readPolynomial(int lowest, float (&A)[maxDegree + 1])
{
    int degree = 0;
    console::askInline("Give the degree of polynomial", degree);
    if (degree < lowest || degree > maxDegree) {
        console::text("Bad input");
        // Callers loop up to the degree, so -1 makes them print no terms.
        return -1;
    }
    // Reads after a failed one store nothing, leaving those coefficients 0.
    for (float& a : A)
        a = 0;
    console::line("In polynomial a0+a1x+a2x^2+..... give the values of a0,a1,a2...an");
    for (int j = 0; j <= degree; ++j)
        console::read(A[j]);
    return degree;
}

} // namespace calculus
