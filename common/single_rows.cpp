#include "common/single_rows.h"

#include "common/single.h"

#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void subtractScaled(float* row, const double* pivot, double factor, int first, int last)
{
    int j = first;
#if defined(__SSE2__)
    // Two elements at a time: the same conversions, products and
    // differences in double, in the same rounding, each difference then
    // rounded once to the nearest float. A pair with a difference beyond
    // the float range, or not a number, is stored by toSingle instead.
    const __m128d factors = _mm_set1_pd(factor);
    const __m128d largest = _mm_set1_pd(std::numeric_limits<float>::max());
    const __m128d sign = _mm_set1_pd(-0.0);
    for (; j + 2 <= last; j += 2) {
        double pair;  // two floats, moved as one 8-byte block
        std::memcpy(&pair, row + j, sizeof pair);
        const __m128d wide = _mm_cvtps_pd(_mm_castpd_ps(_mm_set_sd(pair)));
        const __m128d difference = _mm_sub_pd(wide, _mm_mul_pd(_mm_loadu_pd(pivot + j), factors));
        const __m128d inRange = _mm_cmple_pd(_mm_andnot_pd(sign, difference), largest);
        if (_mm_movemask_pd(inRange) == 3) {
            pair = _mm_cvtsd_f64(_mm_castps_pd(_mm_cvtpd_ps(difference)));
            std::memcpy(row + j, &pair, sizeof pair);
        } else {
            row[j] = toSingle(_mm_cvtsd_f64(difference));
            row[j + 1] = toSingle(_mm_cvtsd_f64(_mm_unpackhi_pd(difference, difference)));
        }
    }
#endif
    for (; j < last; ++j)
        row[j] = toSingle(row[j] - pivot[j] * factor);
}
