// Rows of single-precision stores, for Gaussian elimination.
#pragma once

// row[j] = toSingle(row[j] - pivot[j] * factor) for every j from first up
// to below last: each difference formed in double and stored as a float,
// every element on its own, as that loop writes it.
void subtractScaled(float* row, const double* pivot, double factor, int first, int last);

// The same with the four-at-a-time AVX loop used or not (avx true only
// where subtractScaledUsesAvx()): for the tests, which prove both ways.
void subtractScaled(float* row, const double* pivot, double factor, int first, int last, bool avx);

// True where this build and the processor run the AVX loop.
bool subtractScaledUsesAvx();
