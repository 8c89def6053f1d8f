// Literal full-length versions of the shortened series of the elementary
// functions: every loop runs its whole written length, with no early stop.
// The unit tests compare the library against these bit for bit; the
// benchmarks time them against the library.
#pragma once

namespace reference {

double exponential(double n);
double common(double x);
double natural(double x);
double power(double x, double n);

double sine(double x);
double cosine(double x);        // writes "0" for a reduced angle of +-90
double tangent(double x);

double arcsine(double x);
double arctangent(double x);

} // namespace reference
