// The polynomial the derivative and integral templates read.
#pragma once

namespace calculus {

// Largest degree the coefficient table holds.
constexpr int maxDegree = 10;

// Writes "Give the degree of polynomial" (no end of line) and reads the
// degree, which stays 0 when the read takes nothing. A degree below
// `lowest` or above maxDegree writes "Bad input" and gives -1. Otherwise
// writes the coefficient prompt and an end of line, reads a0 up to a of the
// degree into A (cleared first) and gives the degree.
int readPolynomial(int lowest, float (&A)[maxDegree + 1]);

} // namespace calculus
