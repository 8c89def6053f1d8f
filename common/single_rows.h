// Rows of single-precision stores, for Gaussian elimination.
#pragma once

// row[j] = toSingle(row[j] - pivot[j] * factor) for every j from first up
// to below last: each difference formed in double and stored as a float,
// every element on its own, as that loop writes it.
void subtractScaled(float* row, const double* pivot, double factor, int first, int last);

// The widths of register the loop is compiled for, SSE2 everywhere on
// x86-64: for the tests, which prove each that the processor has.
enum class RowWidth { sse2, avx, avx512 };
bool processorHas(RowWidth width);
void subtractScaled(float* row, const double* pivot, double factor, int first, int last, RowWidth width);
