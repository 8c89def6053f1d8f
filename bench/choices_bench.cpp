// The timings behind choices the code makes for speed, each beside what it
// was chosen over, in the same run (bench/choices.md says which comment
// each one stands behind):
//
//   choice/write a number: the console's own writer of six digits against
//     std::to_chars and snprintf("%.6g"), for the quotients Linear Eqn writes;
//   choice/convert a number: the exact product or quotient of a typed
//     number's digits and a power of ten against std::from_chars, for the
//     numbers Linear Eqn reads;
//   choice/eliminate 100 equations: the rows of single-precision stores
//     element by element, and at each register width the processor has.
//
// Time per number (or per elimination) is the counter "each".
#include "common/number_text.h"
#include "common/single.h"
#include "common/single_rows.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// As many numbers as Linear Eqn at 100 equations writes and reads.
constexpr int writes = 100 * 100 + 100 + 100;
constexpr int reads = 100 * 100 + 100;

benchmark::Counter each(double count)
{
    return benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Quotients with all their float digits, as the solver writes them.
std::vector<double> quotients()
{
    std::vector<double> values;
    for (int i = 0; i < writes; ++i)
        values.push_back(static_cast<float>(i % 977 - 488) / 7.0f);
    return values;
}

template <typename Write>
void writeNumbers(benchmark::State& state, Write write)
{
    const std::vector<double> values = quotients();
    char out[64];
    for (auto _ : state) {
        for (double v : values) {
            char* end = write(v, out);
            benchmark::DoNotOptimize(end);
        }
    }
    state.counters["each"] = each(writes);
}

// A typed number as the reader has it: its text, and its digits and the
// power of ten that scales them.
struct Typed {
    std::string text;
    bool negative;
    std::uint64_t digits;
    int scale;
};

// Small integers and decimals of both signs, from a fixed sequence.
std::vector<Typed> typedNumbers()
{
    std::vector<Typed> numbers;
    std::uint32_t seed = 3;
    for (int i = 0; i < reads; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const int whole = static_cast<int>(seed >> 24) % 50 - 25;
        const int hundredths = static_cast<int>(seed >> 8) % 100;
        const bool fraction = hundredths % 3 != 0;
        const unsigned magnitude = static_cast<unsigned>(whole < 0 ? -whole : whole);
        Typed t;
        t.text = std::to_string(whole);
        if (fraction)
            t.text += '.' + std::to_string(100 + hundredths).substr(1);
        t.negative = whole < 0;
        t.digits = fraction ? magnitude * 100u + static_cast<unsigned>(hundredths) : magnitude;
        t.scale = fraction ? -2 : 0;
        numbers.push_back(t);
    }
    return numbers;
}

void convertExactly(benchmark::State& state)
{
    const std::vector<Typed> numbers = typedNumbers();
    float v = 0;
    for (auto _ : state) {
        for (const Typed& t : numbers) {
            numbertext::exactValue(t.negative, t.digits, t.scale, v);
            benchmark::DoNotOptimize(v);
        }
    }
    state.counters["each"] = each(reads);
}

void convertByFromChars(benchmark::State& state)
{
    const std::vector<Typed> numbers = typedNumbers();
    float v = 0;
    for (auto _ : state) {
        for (const Typed& t : numbers) {
            std::from_chars(t.text.data(), t.text.data() + t.text.size(), v);
            benchmark::DoNotOptimize(v);
        }
    }
    state.counters["each"] = each(reads);
}

// The elimination of Linear Eqn's 100 equations: every row below the pivot
// row has the pivot row, scaled, taken from it.
constexpr int n = 100;

// One element at a time, as the loop would run without vector registers.
#if defined(__clang__)
[[gnu::noinline]] void byElement(float* row, const double* pivot, double factor, int first, int last)
{
#pragma clang loop vectorize(disable)
    for (int j = first; j < last; ++j)
        row[j] = toSingle(row[j] - pivot[j] * factor);
}
#else
[[gnu::noinline, gnu::optimize("no-tree-vectorize")]] void byElement(float* row, const double* pivot,
                                                                     double factor, int first, int last)
{
    for (int j = first; j < last; ++j)
        row[j] = toSingle(row[j] - pivot[j] * factor);
}
#endif

template <typename Rows>
void eliminate(benchmark::State& state, Rows rows)
{
    static float start[n][n];
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            start[i][j] = static_cast<float>((7 * i + 3 * j) % 19 - 9 + (i == j ? 1000 : 0));
    static float a[n][n];
    double pivot[n];
    for (auto _ : state) {
        std::copy(&start[0][0], &start[0][0] + n * n, &a[0][0]);
        for (int i = 0; i < n; ++i) {
            for (int j = i + 1; j < n; ++j)
                pivot[j] = a[i][j] = toSingle(static_cast<double>(a[i][j]) / a[i][i]);
            for (int k = i + 1; k < n; ++k)
                rows(a[k], pivot, a[k][i], i + 1, n);
        }
        benchmark::DoNotOptimize(a);
    }
    state.counters["each"] = each(1);
}

void eliminateAt(benchmark::State& state, RowWidth width)
{
    if (!processorHas(width)) {
        state.SkipWithError("the processor does not have this width");
        return;
    }
    eliminate(state, [width](float* row, const double* pivot, double factor, int first, int last) {
        subtractScaled(row, pivot, factor, first, last, width);
    });
}

const int registered = [] {
    using benchmark::RegisterBenchmark;
    const auto micro = benchmark::kMicrosecond;
    RegisterBenchmark("choice/write a number: the console's writer", writeNumbers<char* (*)(double, char*)>,
                      numbertext::general6)->Unit(micro);
    RegisterBenchmark("choice/write a number: std::to_chars", writeNumbers<char* (*)(double, char*)>,
                      [](double v, char* out) {
                          return std::to_chars(out, out + 64, v, std::chars_format::general, 6).ptr;
                      })->Unit(micro);
    RegisterBenchmark("choice/write a number: snprintf", writeNumbers<char* (*)(double, char*)>,
                      [](double v, char* out) { return out + std::snprintf(out, 64, "%.6g", v); })->Unit(micro);
    RegisterBenchmark("choice/convert a number: exact product or quotient", convertExactly)->Unit(micro);
    RegisterBenchmark("choice/convert a number: std::from_chars", convertByFromChars)->Unit(micro);
    RegisterBenchmark("choice/eliminate 100 equations: element by element", eliminate<decltype(&byElement)>,
                      &byElement)->Unit(micro);
    RegisterBenchmark("choice/eliminate 100 equations: SSE2", eliminateAt, RowWidth::sse2)->Unit(micro);
    RegisterBenchmark("choice/eliminate 100 equations: AVX", eliminateAt, RowWidth::avx)->Unit(micro);
    RegisterBenchmark("choice/eliminate 100 equations: AVX-512", eliminateAt, RowWidth::avx512)->Unit(micro);
    return 0;
}();

} // namespace
