#include "common/single_rows.h"

#include "common/single.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void subtractScaled(float* row, const double* pivot, double factor, int first, int last)
{
    int j = first;
#if defined(__SSE2__)
    // Two elements at a time: the same conversions, products and
    // differences in double, in the same rounding. The instruction that
    // narrows them rounds each to the nearest float, ties to even, and
    // beyond the float range gives the largest float below the midpoint
    // with 2^128 and an infinity from it on: what toSingle stores.
    const __m128d factors = _mm_set1_pd(factor);
    for (; j + 2 <= last; j += 2) {
        double pair;  // two floats, moved as one 8-byte block
        std::memcpy(&pair, row + j, sizeof pair);
        const __m128d wide = _mm_cvtps_pd(_mm_castpd_ps(_mm_set_sd(pair)));
        const __m128d difference = _mm_sub_pd(wide, _mm_mul_pd(_mm_loadu_pd(pivot + j), factors));
        pair = _mm_cvtsd_f64(_mm_castps_pd(_mm_cvtpd_ps(difference)));
        std::memcpy(row + j, &pair, sizeof pair);
    }
#endif
    for (; j < last; ++j)
        row[j] = toSingle(row[j] - pivot[j] * factor);
}
