// "Linear Eqn": n simultaneous linear equations by Gaussian elimination
// without pivoting, then back substitution, in single precision.
#include "solvers/solvers.h"

#include "common/console.h"
#include "common/single.h"
#include "common/single_rows.h"

#include <cstring>

namespace {

constexpr int maxEquations = 100;

// The tables take 40 KB, too much for the stack under a small limit; they
// live in static storage, and each run of the dialog clears them first.
struct Tables {
    float MatA[maxEquations][maxEquations];
    float MatB[maxEquations];
    float X[maxEquations];
};

Tables tables;

} // namespace

// Every stored value is a float; each expression between stores is
// evaluated in double. The pivot is never tested or exchanged: a zero
// diagonal entry divides its row and the infinities and not-a-numbers
// spread as they will. A count above 100 writes "Bad input" and stops;
// a count of 0 or less reads nothing and writes nothing after the prompts.
void lineareqn()
{
    std::memset(&tables, 0, sizeof tables);
    auto& MatA = tables.MatA;
    auto& MatB = tables.MatB;
    auto& X = tables.X;

    int n = console::ask<int>("Enter the number of equations involved");
    if (n > maxEquations) {
        console::text("Bad input");
        return;
    }
    console::line("Give the coefficient matrix of the simultaneous linear equations");
    // Row by row; a count of 0 or less reads nothing.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            console::read(MatA[i][j]);
    console::line("Guve the constant matrix");
    for (int i = 0; i < n; ++i)
        console::read(MatB[i]);

    // The pivot row, widened to double once for all the rows below it
    // (widening is exact, so each product is the one written).
    double pivotRow[maxEquations];
    for (int i = 0; i < n; ++i) {
        // Divisor and Factor copy a float of the table: as doubles they would
        // hold the same value, so no output can tell the two apart.
        float Divisor = MatA[i][i];
        MatA[i][i] = 1;
        for (int j = i + 1; j < n; ++j) {
            MatA[i][j] = toSingle(static_cast<double>(MatA[i][j]) / Divisor);
            pivotRow[j] = MatA[i][j];
        }
        MatB[i] = toSingle(static_cast<double>(MatB[i]) / Divisor);
        for (int k = i + 1; k < n; ++k) {
            float Factor = MatA[k][i];
            MatA[k][i] = 0;
            subtractScaled(MatA[k], pivotRow, Factor, i + 1, n);
            MatB[k] = toSingle(MatB[k] - static_cast<double>(MatB[i]) * Factor);
        }
    }

    if (n > 0) {
        X[n - 1] = MatB[n - 1];
        for (int i = n - 2; i >= 0; --i) {
            float sum = 0;
            for (int j = i + 1; j < n; ++j)
                sum = toSingle(static_cast<double>(MatA[i][j]) * X[j] + sum);
            X[i] = toSingle(static_cast<double>(MatB[i]) - sum);
        }
    }

    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            console::number(MatA[i][j]);
            console::text(' ');
        }
        console::text(" ");
        console::number(MatB[i]);
        console::endline();
    }
    for (int i = 0; i < n; ++i) {
        console::text("X[");
        console::number(i);
        console::text("] is: ");
        console::number(X[i]);
        console::endline();
    }
}
