// The marking step of the "Prime" dialog as first written: every j, prime
// or not, against every k above it, by division. The unit tests compare
// the dialog's sieve with it; the benchmarks time the two.
#pragma once

#include "algebra/prime.h"

namespace reference {

inline void markByDivision(int (&removed)[prime::tableSize], int n)
{
    for (int j = 2; j < n; ++j)
        for (int k = j + 1; k < n; ++k)
            if (k % j == 0)
                removed[k] = -1;
}

} // namespace reference
