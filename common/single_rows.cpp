#include "common/single_rows.h"

#include "common/single.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Four elements at a time where the processor has AVX and the system keeps
// its registers: x86-64 with GCC or Clang.
#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
#include <immintrin.h>
#define SINGLE_ROWS_AVX 1
#endif

namespace {

#if defined(SINGLE_ROWS_AVX)
// The register state the system saves (XCR0): bit 1 the SSE registers, bit 2
// the upper halves of the AVX ones.
__attribute__((target("xsave"))) unsigned long long savedRegisterState()
{
    return _xgetbv(0);
}

// Asked of the processor the first time the rows are needed, not at the
// start of every run (CPUID is slow in a virtual machine).
bool processorHasAvx()
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_AVX) || !(c & bit_OSXSAVE))
        return false;
    return (savedRegisterState() & 6) == 6;
}

// The elements from j on, four at a time while four are left, with the
// 256-bit forms of the instructions the two-at-a-time loop below uses:
// the same conversions, products and differences in double and the same
// narrowing, each element on its own. No fused multiply-add: the product
// is rounded before the difference, as written. Returns where it stopped.
__attribute__((target("avx"))) int subtractFour(float* row, const double* pivot, double factor, int j, int last)
{
    const __m256d factors = _mm256_set1_pd(factor);
    for (; j + 4 <= last; j += 4) {
        const __m256d wide = _mm256_cvtps_pd(_mm_loadu_ps(row + j));
        const __m256d difference = _mm256_sub_pd(wide, _mm256_mul_pd(_mm256_loadu_pd(pivot + j), factors));
        _mm_storeu_ps(row + j, _mm256_cvtpd_ps(difference));
    }
    return j;
}
#endif

} // namespace

bool subtractScaledUsesAvx()
{
#if defined(SINGLE_ROWS_AVX)
    static const bool avx = processorHasAvx();
    return avx;
#else
    return false;
#endif
}

void subtractScaled(float* row, const double* pivot, double factor, int first, int last, bool avx)
{
    int j = first;
#if defined(SINGLE_ROWS_AVX)
    // A factor that is not a number goes two at a time: when both factors
    // of a product are not-a-numbers, the product carries the payload of
    // the one the instruction takes first, and for the four-at-a-time
    // product the compiler puts the factor first where the loops below
    // have the pivot's element.
    if (avx && factor == factor)
        j = subtractFour(row, pivot, factor, j, last);
#else
    (void)avx;
#endif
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

void subtractScaled(float* row, const double* pivot, double factor, int first, int last)
{
    subtractScaled(row, pivot, factor, first, last, subtractScaledUsesAvx());
}
