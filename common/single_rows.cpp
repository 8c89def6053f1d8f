#include "common/single_rows.h"

#include "common/single.h"

#include <initializer_list>

// What the processor has comes from the C library's header, which builds
// with GCC only (it uses C's _Bool): a build with Clang, the fuzzer's, keeps
// to SSE2.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__has_include)
#if __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#define SINGLE_ROWS_WIDER 1
#endif
#endif

namespace {

// The loop as written, which the compiler runs several elements at a time:
// the same conversion, product, difference and store for each element, in
// the same rounding (no contraction into a fused multiply-add: the build
// turns it off; the row and the pivot never overlap). The pragma asks GCC
// for that at -O2 too, where it would otherwise keep to one element at a
// time; Clang does it unasked.
[[gnu::always_inline]] inline void rows(float* row, const double* pivot, double factor, int first, int last)
{
#if !defined(__clang__)
#pragma omp simd
#endif
    for (int j = first; j < last; ++j)
        row[j] = toSingle(row[j] - pivot[j] * factor);
}

using Rows = void (*)(float*, const double*, double, int, int);

// (On processors other than x86-64 the same loop, at whatever width the
// compiler chooses there.)
void rowsSse2(float* row, const double* pivot, double factor, int first, int last)
{
    rows(row, pivot, factor, first, last);
}

#if defined(SINGLE_ROWS_WIDER)
// The same loop compiled for wider registers, taken where the processor
// has them: each width takes fewer passes over a row, so Linear Eqn at 100
// equations eliminates in a fraction of the time it takes element by
// element (bench/choices.md has the figures and the commands that make
// them). What the processor has is what the C library found when the
// program started: asking the processor again, as the compiler's own
// dispatch (target_clones, __builtin_cpu_supports) does at every start,
// costs every run, the trivial ones too, more than the widest registers
// save in the heaviest.
__attribute__((target("avx"))) void rowsAvx(float* row, const double* pivot, double factor, int first, int last)
{
    rows(row, pivot, factor, first, last);
}

__attribute__((target("avx512f"))) void rowsAvx512(float* row, const double* pivot, double factor, int first,
                                                  int last)
{
    rows(row, pivot, factor, first, last);
}

Rows loop(RowWidth width)
{
    switch (width) {
    case RowWidth::avx512:
        return rowsAvx512;
    case RowWidth::avx:
        return rowsAvx;
    default:
        return rowsSse2;
    }
}
#else
Rows loop(RowWidth)
{
    return rowsSse2;
}
#endif

Rows widest()
{
    for (RowWidth width : {RowWidth::avx512, RowWidth::avx})
        if (processorHas(width))
            return loop(width);
    return rowsSse2;
}

} // namespace

void subtractScaled(float* row, const double* pivot, double factor, int first, int last)
{
    static const Rows chosen = widest();
    chosen(row, pivot, factor, first, last);
}

#if defined(SINGLE_ROWS_WIDER)
bool processorHas(RowWidth width)
{
    switch (width) {
    case RowWidth::avx512:
        return CPU_FEATURE_ACTIVE(AVX512F);
    case RowWidth::avx:
        return CPU_FEATURE_ACTIVE(AVX);
    default:
        return true;
    }
}
#else
bool processorHas(RowWidth width)
{
    return width == RowWidth::sse2;
}
#endif

void subtractScaled(float* row, const double* pivot, double factor, int first, int last, RowWidth width)
{
    loop(width)(row, pivot, factor, first, last);
}
