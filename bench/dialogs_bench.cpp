// Timings of the dialogs that read, write or compute the most, each run in
// process with standard input on an in-memory buffer and standard output
// through the program's own buffer to /dev/null: Linear Eqn at its 100
// equations, Matrix at its limits, Prime at its bound of 1000 and the
// slowest triangle found. Beside them, in the same run, their baselines:
// the console's number reading and writing against the standard stream's
// own conversions, a table read and written a row at a time against one
// number at a time, and Prime's sieve against the division marking it
// replaced.
#include "algebra/algebra.h"
#include "algebra/prime.h"
#include "common/console.h"
#include "common/prompt.h"
#include "solvers/solvers.h"
#include "tests/unit/prime_reference.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <iostream>
#include <locale>
#include <streambuf>
#include <string>

namespace {

// Standard input read in place, rewound for every round.
class Input : public std::streambuf {
public:
    explicit Input(std::string text) : text_(std::move(text)) { rewind(); }
    void rewind() { setg(text_.data(), text_.data(), text_.data() + text_.size()); }

private:
    std::string text_;
};

// Which number reader std::cin uses while a benchmark runs.
enum class Reader { console, standard };

// While it lives: std::cin on the in-memory input, with Reader::standard
// the classic locale's own number reader; std::cout on the program's own
// output buffer as the calculator has it, with descriptor 1 on /dev/null,
// so that every end of line is a write to a device as in a whole run.
class OnBuffers {
public:
    OnBuffers(Input& in, Reader reader)
    {
        console::start();
        savedLocale_ = std::cin.getloc();
        if (reader == Reader::standard)
            std::cin.imbue(std::locale::classic());
        savedIn_ = std::cin.rdbuf(&in);
        std::cout.flush();
        savedOut_ = dup(STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    ~OnBuffers()
    {
        std::cout.flush();
        dup2(savedOut_, STDOUT_FILENO);
        close(savedOut_);
        std::cin.rdbuf(savedIn_);
        std::cin.imbue(savedLocale_);
        std::cin.clear();
        std::cout.clear();
    }

private:
    std::locale savedLocale_;
    std::streambuf* savedIn_;
    int savedOut_;
};

void runDialog(benchmark::State& state, void (*dialog)(), const std::string& input, Reader reader)
{
    Input in(input);
    OnBuffers buffers(in, reader);
    for (auto _ : state) {
        in.rewind();
        std::cin.clear();
        dialog();
        std::cout.flush();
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
        if (hundredths % 3 != 0)
            text += "." + std::to_string(hundredths);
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

void readFloats(benchmark::State& state, Reader reader)
{
    Input in(typedNumbers(linearReads, 3));
    OnBuffers buffers(in, reader);
    float v = 0;
    for (auto _ : state) {
        in.rewind();
        std::cin.clear();
        for (int i = 0; i < linearReads; ++i)
            std::cin >> v;
        benchmark::DoNotOptimize(v);
    }
}

// The same numbers read as Linear Eqn reads them, a row of 100 at a time.
void readFloatRows(benchmark::State& state)
{
    Input in(typedNumbers(linearReads, 3));
    OnBuffers buffers(in, Reader::console);
    float row[100];
    for (auto _ : state) {
        in.rewind();
        std::cin.clear();
        for (int i = 0; i < linearReads / 100; ++i)
            console::readEach(row);
        benchmark::DoNotOptimize(row);
    }
}

// Values the solver writes: quotients with all their float digits.
float written(int i)
{
    return static_cast<float>(i % 977 - 488) / 7.0f;
}

void writeFloats(benchmark::State& state, bool consoleWriter)
{
    Input in("");
    OnBuffers buffers(in, Reader::console);
    for (auto _ : state) {
        for (int i = 0; i < linearWrites; ++i) {
            if (consoleWriter)
                console::number(written(i));
            else
                std::cout << static_cast<double>(written(i));
        }
    }
}

// 100 rows of 100 floats, each followed by a space, as Linear Eqn writes
// its table: a row at a time, or one number and one space at a time.
void writeFloatRows(benchmark::State& state, bool rows)
{
    Input in("");
    OnBuffers buffers(in, Reader::console);
    float table[100][100];
    for (int i = 0; i < 100 * 100; ++i)
        table[i / 100][i % 100] = written(i);
    for (auto _ : state) {
        for (const auto& row : table) {
            if (rows) {
                console::numbers(row, " ");
            } else {
                for (float v : row) {
                    console::number(v);
                    console::text(" ");
                }
            }
            console::endline();
        }
    }
}

void writeInts(benchmark::State& state, bool consoleWriter)
{
    Input in("");
    OnBuffers buffers(in, Reader::console);
    for (auto _ : state) {
        for (int i = 0; i < 800; ++i) {
            const int v = i * 2654435 - 1000000000;
            if (consoleWriter)
                console::number(v);
            else
                std::cout << v;
        }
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

    for (Reader reader : {Reader::console, Reader::standard}) {
        const std::string suffix = reader == Reader::console ? "" : " (standard reader)";
        const auto add = [&](const std::string& name, void (*dialog)(), const std::string& input) {
            benchmark::RegisterBenchmark(("run/" + name + suffix).c_str(), [=](benchmark::State& state) {
                runDialog(state, dialog, input, reader);
            })->Unit(micro);
        };
        add("Linear Eqn 100", lineareqn, linear);
        add("Matrix add 20x20", matrixfn, sum);
        add("Matrix subtract 20x20", matrixfn, difference);
        add("Matrix multiply 5x5", matrixfn, product);
        add("Prime 1000", primeno, "1000\n");
        add("Triangle Prop flat 0.05 by 0.00001", triangleDialog, triangle);
    }

    benchmark::RegisterBenchmark("console/read 10100 floats", readFloats, Reader::console)->Unit(micro);
    benchmark::RegisterBenchmark("console/read 10100 floats in rows", readFloatRows)->Unit(micro);
    benchmark::RegisterBenchmark("console/read 10100 floats (standard reader)", readFloats, Reader::standard)
        ->Unit(micro);
    benchmark::RegisterBenchmark("console/write 10200 floats", writeFloats, true)->Unit(micro);
    benchmark::RegisterBenchmark("console/write 10200 floats (stream <<)", writeFloats, false)->Unit(micro);
    benchmark::RegisterBenchmark("console/write 100 rows of 100 floats", writeFloatRows, true)->Unit(micro);
    benchmark::RegisterBenchmark("console/write 100 rows of 100 floats (one at a time)", writeFloatRows, false)
        ->Unit(micro);
    benchmark::RegisterBenchmark("console/write 800 ints", writeInts, true)->Unit(micro);
    benchmark::RegisterBenchmark("console/write 800 ints (stream <<)", writeInts, false)->Unit(micro);

    benchmark::RegisterBenchmark("prime/mark 1000 by sieve", mark, prime::markNonPrimes)->Unit(micro);
    benchmark::RegisterBenchmark("prime/mark 1000 by division", mark, reference::markByDivision)->Unit(micro);
    return 0;
}();

} // namespace
