// Timings of the elementary functions: every library function at a typical
// argument, every button's computation at the slowest inputs it is likely
// to see (the series that run longest), and the shortened sine, cosine and
// tangent against their full-length loops.
#include "common/int32.h"
#include "mathlib/elementary.h"
#include "tools/reference/mathlib_reference.h"

#include <benchmark/benchmark.h>

#include <functional>

namespace {

// The argument read through a volatile, so that no call can be folded
// into a constant. (DoNotOptimize on a double variable loses its value with
// this compiler and library version.)
double opaque(double v)
{
    volatile double held = v;
    return held;
}

struct Case {
    const char* name;
    std::function<double(double, double)> f;
    double a;
    double b = 0;
};

void registerAll(const char* group, std::initializer_list<Case> cases)
{
    for (const Case& c : cases) {
        std::string name = std::string(group) + "/" + c.name;
        benchmark::RegisterBenchmark(name.c_str(), [c](benchmark::State& state) {
            for (auto _ : state)
                benchmark::DoNotOptimize(c.f(opaque(c.a), opaque(c.b)));
        })->Unit(benchmark::kMicrosecond);
    }
}

const int registered = [] {
    registerAll("library", {
        {"exponentialfn(1)", [](double a, double) { return exponentialfn(a); }, 1},
        {"lnfunction(2)", [](double a, double) { return lnfunction(a); }, 2},
        {"logarithmicfn(2)", [](double a, double) { return logarithmicfn(a); }, 2},
        {"powerfunction(2,3)", [](double a, double b) { return powerfunction(a, b); }, 2, 3},
        {"radianfn(180)", [](double a, double) { return radianfn(a); }, 180},
        {"sinefunction(30)", [](double a, double) { return sinefunction(a); }, 30},
        {"cosinefunction(45)", [](double a, double) { return cosinefunction(a); }, 45},
        {"tangentfunction(45)", [](double a, double) { return tangentfunction(a); }, 45},
        {"sineinverse(0.5)", [](double a, double) { return sineinverse(a); }, 0.5},
        {"cosineinverse(0.5)", [](double a, double) { return cosineinverse(a); }, 0.5},
        {"taninverse(0.5)", [](double a, double) { return taninverse(a); }, 0.5},
        {"sinhfunction(1)", [](double a, double) { return sinhfunction(a); }, 1},
        {"coshfunction(1)", [](double a, double) { return coshfunction(a); }, 1},
        {"tanhfunction(1)", [](double a, double) { return tanhfunction(a); }, 1},
        {"sinhinversefn(1)", [](double a, double) { return sinhinversefn(a); }, 1},
        {"coshinversefn(2)", [](double a, double) { return coshinversefn(a); }, 2},
        {"tanhinversefunction(0.5)", [](double a, double) { return tanhinversefunction(a); }, 0.5},
        {"factorial(12)", [](double a, double) { return factorial(toInt32(a)); }, 12},
        {"npr(10,3)", [](double a, double b) { return npr(toInt32(a), toInt32(b)); }, 10, 3},
        {"ncr(12,6)", [](double a, double b) { return ncr(toInt32(a), toInt32(b)); }, 12, 6},
        {"inversefn(3)", [](double a, double) { return inversefn(a); }, 3},
        {"modulusfn(3,4)", [](double a, double b) { return modulusfn(a, b); }, 3, 4},
    });

    // What each button computes between its reads and its label, at inputs
    // where the series run longest: logarithms of arguments near 0 or below
    // (c near or above 1), inverse series near +-1, the exponential at 700
    // (none of these writes anything).
    registerAll("dialog", {
        {"e^x 700", [](double a, double) { return exponentialfn(a); }, 700},
        {"log 0", [](double a, double) { return logarithmicfn(a); }, 0},
        {"ln 0", [](double a, double) { return lnfunction(a); }, 0},
        {"x^n 1e-6 0.5", [](double a, double b) { return powerfunction(a, b); }, 1e-6, 0.5},
        {"Rad 180", [](double a, double) { return radianfn(a); }, 180},
        {"sin 179.999", [](double a, double) { return sinefunction(a); }, 179.999},
        {"cos 89", [](double a, double) { return cosinefunction(a); }, 89},
        {"tan 89", [](double a, double) { return tangentfunction(a); }, 89},
        {"arcsin 0.9999", [](double a, double) { return sineinverse(a); }, 0.9999},
        {"arccos 0.9999", [](double a, double) { return cosineinverse(a); }, 0.9999},
        {"arctan 0.99999", [](double a, double) { return taninverse(a); }, 0.99999},
        {"sinh 700", [](double a, double) { return sinhfunction(a); }, 700},
        {"cosh 700", [](double a, double) { return coshfunction(a); }, 700},
        {"tanh 700", [](double a, double) { return tanhfunction(a); }, 700},
        {"arcsinh -1000", [](double a, double) { return sinhinversefn(a); }, -1000},
        {"arccosh -1.001", [](double a, double) { return coshinversefn(a); }, -1.001},
        {"arctanh -1", [](double a, double) { return tanhinversefunction(a); }, -1},
        {"n! 33", [](double a, double) { return factorial(toInt32(a)); }, 33},
        {"nPr 33 1", [](double a, double b) { return npr(toInt32(a), toInt32(b)); }, 33, 1},
        {"nCr 33 16", [](double a, double b) { return ncr(toInt32(a), toInt32(b)); }, 33, 16},
        {"Inverse 3", [](double a, double) { return inversefn(a); }, 3},
        {"|x| 0.001 0", [](double a, double b) { return modulusfn(a, b); }, 0.001, 0},
    });

    registerAll("shortened", {
        {"sine(30)", [](double a, double) { return sinefunction(a); }, 30},
        {"cosine(45)", [](double a, double) { return cosinefunction(a); }, 45},
        {"tangent(45)", [](double a, double) { return tangentfunction(a); }, 45},
    });
    return 0;
}();

// The full-length loops: 10, 20 and 30 million rounds, a few runs each.
void fullSine(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(reference::sine(opaque(30)));
}
void fullCosine(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(reference::cosine(opaque(45)));
}
void fullTangent(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(reference::tangent(opaque(45)));
}

BENCHMARK(fullSine)->Name("full/sine(30)")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(fullCosine)->Name("full/cosine(45)")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(fullTangent)->Name("full/tangent(45)")->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
