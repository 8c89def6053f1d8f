// Timings of the dialogs that read, write or compute the most, each run in
// process with the console reading an in-memory input and dropping what it
// writes (a console::Redirect): Linear Eqn at its 100 equations, Matrix at
// its limits, Prime at its bound of 1000 and the slowest triangle found.
// Beside them, in the same run, their baselines: the console's number
// reading and writing against the standard stream's own, and Prime's sieve
// against the division marking it replaced.
#include "algebra/algebra.h"
#include "algebra/prime.h"
#include "common/console.h"
#include "solvers/solvers.h"
#include "tools/reference/prime_reference.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>

namespace {

void runDialog(benchmark::State& state, void (*dialog)(), const std::string& input)
{
    for (auto _ : state) {
        console::Redirect redirect(input, false);
        dialog();
        console::flush();
    }
}

// Numbers such as a person types: small integers and decimals of both
// signs, from a fixed pseudo-random sequence.
std::string typedNumbers(int count, std::uint32_t seed)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const int whole = static_cast<int>(seed >> 24) % 50 - 25;
        const int hundredths = static_cast<int>(seed >> 8) % 100;
        text += std::to_string(whole);
        if (hundredths % 3 != 0) {
            text += '.';
            text += std::to_string(hundredths);
        }
        text += i % 10 == 9 ? '\n' : ' ';
    }
    return text;
}

// 100 equations whose diagonal outweighs the rest of its row, so that
// elimination without pivoting stays finite; the constants follow.
std::string linearSystem()
{
    std::string text = "100\n";
    std::uint32_t seed = 7;
    for (int i = 0; i < 100; ++i) {
        for (int j = 0; j < 100; ++j) {
            seed = seed * 1664525u + 1013904223u;
            int v = static_cast<int>(seed >> 24) % 19 - 9;
            if (i == j)
                v += 1000;
            text += std::to_string(v) + (j == 99 ? "\n" : " ");
        }
    }
    return text + typedNumbers(100, 11);
}

std::string integers(int count, std::uint32_t seed)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1664525u + 1013904223u;
        text += std::to_string(static_cast<int>(seed >> 12) - (1 << 19)) + (i % 20 == 19 ? "\n" : " ");
    }
    return text;
}

void triangleDialog()
{
    trianglefn(0, 0, 0, 0, 0, 0);
}

// The reading and writing of Linear Eqn at 100 equations on their own.
constexpr int linearReads = 100 * 100 + 100;
constexpr int linearWrites = 100 * 100 + 100 + 100;

void readFloats(benchmark::State& state, bool byConsole)
{
    const std::string input = typedNumbers(linearReads, 3);
    float v = 0;
    for (auto _ : state) {
        if (byConsole) {
            console::Redirect redirect(input, false);
            for (int i = 0; i < linearReads; ++i)
                console::read(v);
        } else {
            std::istringstream in(input);
            for (int i = 0; i < linearReads; ++i)
                in >> v;
        }
        benchmark::DoNotOptimize(v);
    }
}

// Values the solver writes: quotients with all their float digits.
float written(int i)
{
    return static_cast<float>(i % 977 - 488) / 7.0f;
}

// Takes what the standard stream writes and forgets it.
class Dropped : public std::streambuf {
protected:
    int_type overflow(int_type c) override
    {
        setp(scratch_, scratch_ + sizeof scratch_);
        return traits_type::not_eof(c);
    }

private:
    char scratch_[4096];
};

void writeFloats(benchmark::State& state, bool byConsole)
{
    Dropped dropped;
    std::ostream out(&dropped);
    for (auto _ : state) {
        console::Redirect redirect("", false);
        for (int i = 0; i < linearWrites; ++i) {
            if (byConsole) {
                console::number(written(i));
                console::text(" ");
            } else {
                out << static_cast<double>(written(i)) << " ";
            }
        }
        console::flush();
    }
}

void writeInts(benchmark::State& state, bool byConsole)
{
    Dropped dropped;
    std::ostream out(&dropped);
    for (auto _ : state) {
        console::Redirect redirect("", false);
        for (int i = 0; i < 800; ++i) {
            const int v = i * 2654435 - 1000000000;
            if (byConsole)
                console::number(v);
            else
                out << v;
        }
        console::flush();
    }
}

void mark(benchmark::State& state, void (*marking)(int (&)[prime::tableSize], int))
{
    for (auto _ : state) {
        int removed[prime::tableSize] = {};
        marking(removed, prime::tableSize);
        benchmark::DoNotOptimize(removed);
    }
}

const int registered = [] {
    const auto micro = benchmark::kMicrosecond;
    const std::string linear = linearSystem();
    const std::string sum = "1\n20 20\n" + integers(400, 1) + integers(400, 2);
    const std::string difference = "2\n20 20\n" + integers(400, 3) + integers(400, 4);
    // The key that the wait after a product takes comes last.
    const std::string product = "3\n5 5\n5 5\n" + integers(25, 5) + integers(25, 6) + "k";
    // A flat isosceles triangle 0.05 wide and 0.00001 high: every side,
    // median and the area have radicands well below 0.004, where the
    // logarithm runs its full 10000 terms, and the angles lie next to 0
    // and 180 degrees, where the arccosine's series runs longest.
    const std::string triangle = "0 0\n0.05 0\n0.025 0.00001\n1\n";

    const auto add = [&](const std::string& name, void (*dialog)(), const std::string& input) {
        benchmark::RegisterBenchmark(("run/" + name).c_str(), [=](benchmark::State& state) {
            runDialog(state, dialog, input);
        })->Unit(micro);
    };
    add("Linear Eqn 100", lineareqn, linear);
    add("Matrix add 20x20", matrixfn, sum);
    add("Matrix subtract 20x20", matrixfn, difference);
    add("Matrix multiply 5x5", matrixfn, product);
    add("Prime 1000", primeno, "1000\n");
    add("Triangle Prop flat 0.05 by 0.00001", triangleDialog, triangle);

    benchmark::RegisterBenchmark("console/read 10100 floats", readFloats, true)->Unit(micro);
    benchmark::RegisterBenchmark("console/read 10100 floats (stream >>)", readFloats, false)->Unit(micro);
    benchmark::RegisterBenchmark("console/write 10200 floats", writeFloats, true)->Unit(micro);
    benchmark::RegisterBenchmark("console/write 10200 floats (stream <<)", writeFloats, false)->Unit(micro);
    benchmark::RegisterBenchmark("console/write 800 ints", writeInts, true)->Unit(micro);
    benchmark::RegisterBenchmark("console/write 800 ints (stream <<)", writeInts, false)->Unit(micro);

    benchmark::RegisterBenchmark("prime/mark 1000 by sieve", mark, prime::markNonPrimes)->Unit(micro);
    benchmark::RegisterBenchmark("prime/mark 1000 by division", mark, reference::markByDivision)->Unit(micro);
    return 0;
}();

} // namespace
