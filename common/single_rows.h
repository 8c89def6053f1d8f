// Rows of single-precision stores, for Gaussian elimination.
#pragma once

// row[j] = toSingle(row[j] - pivot[j] * factor) for every j from first up
// to below last: each difference formed in double and stored as a float,
// every element on its own, as that loop writes it.
void subtractScaled(float* row, const double* pivot, double factor, int first, int last);
