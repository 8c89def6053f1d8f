// The exact solution of A x = b, A and b of floats, first by a solve in
// floating point whose error is bounded by a proof, then, where that bound
// does not hold or does not decide the figures, exactly.
//
// The solve in floating point, for n up to 100 in a fraction of the
// dialog's own time:
//
// 1. R, an approximate inverse of A, by Gauss-Jordan elimination with
//    partial pivoting, in float (four to a register) or, when that is too
//    coarse for the system, in double. Nothing below depends on R being
//    accurate.
// 2. C = R A in the same type, and for each row i a bound alpha_i on
//    sum_j |(I - R A)_ij|: the computed |I - C| plus the rounding error of
//    every product and sum, which is at most gamma_n (|R| |A|)_ij with
//    gamma_n = n u / (1 - n u) (u the type's unit roundoff), plus n times
//    the least subnormal for products that underflow. The row sums of
//    |R| |A| are |R| (|A| 1), n^2 operations. If alpha = max alpha_i < 1/2,
//    R A is invertible, and so is A: the system is not singular.
// 3. x as the sum of two doubles, refined: x <- x + R r, with the residual
//    r = b - A x formed exactly up to a bounded last rounding (each product
//    of a float and a double split into two halves that multiply exactly,
//    Veltkamp's split; the sums by Knuth's TwoSum, exact; their error terms
//    summed with the bound gamma_3n times the sum of their magnitudes).
//    Each round gains the digits that alpha allows, up to about 2^-100.
// 4. The bound: the error e = x* - x of the exact solution x* satisfies
//    e = R r* + (I - R A) e (r* the exact residual), so with
//    z = |R r| + gamma_n |R| |r| + |R| rho (rho the residual's bound),
//    ||e|| <= max z / (1 - alpha) and |e_i| <= z_i + alpha_i ||e||.
//    Every quantity of the bound is itself computed in double from
//    nonnegative terms, with fewer than 10^5 roundings, and enlarged by a
//    factor 1 + 2^-20 and 2^-1000, which covers their own rounding.
//
// The bounds hold for IEEE arithmetic rounding each operation once to its
// type (and for the split, no overflow: the solve gives up beyond 2^995).
// A processor that evaluates in a wider format (x87) breaks both the
// error-free sums and the bounds, so there the exact solve alone is used.
//
// The exact solve: every float is an integer times a power of two, so the
// whole system times the largest denominator is one of integers;
// fraction-free (Bareiss) elimination with row exchanges finds its
// determinant D, singular when 0, and back substitution the integers
// X = D x, each division exact (X is the adjugate times b).
#include "accuracy/linear_system.h"

#include <cfloat>
#include <type_traits>
#include <utility>

namespace accuracy {

namespace {

constexpr double unit = 0x1p-53;
constexpr double leastDouble = 0x1p-1074;

// An upper bound of a nonnegative quantity computed in double by fewer than
// 10^5 roundings of nonnegative terms (relative error below 2^-36, and
// each rounding's absolute error below the least subnormal).
double inflate(double x)
{
    return x * (1 + 0x1p-20) + 0x1p-1000;
}

// gamma_k for the unit roundoff u, rounded up.
double gamma(int k, double u)
{
    return inflate(k * u / (1 - k * u));
}

double magnitude(double v)
{
    return v < 0 ? -v : v;
}

bool finite(double v)
{
    return v - v == 0;
}

// a + b = s + e exactly (Knuth's TwoSum, no overflow).
inline void twoSum(double a, double b, double& s, double& e)
{
    s = a + b;
    const double bb = s - a;
    e = (a - (s - bb)) + (b - bb);
}

// x = h1 + h2 exactly, each with at most 26 significant bits (Veltkamp's
// split with 2^27 + 1), so that a float times either is exact.
inline void split(double x, double& h1, double& h2)
{
    const double c = 134217729.0 * x;
    h1 = c - (c - x);
    h2 = x - h1;
}

// An integer of GMP's that a vector can hold.
struct Integer {
    Integer() { mpz_init(v); }
    ~Integer() { mpz_clear(v); }
    Integer(const Integer&) = delete;
    Integer& operator=(const Integer&) = delete;
    mpz_t v;
};

#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD != 0
constexpr bool roundsEachOperation = false;
#else
constexpr bool roundsEachOperation = true;
#endif

} // namespace

LinearSystem::LinearSystem(int n, std::vector<double> a, std::vector<double> b)
    : n_(n), a_(std::move(a)), b_(std::move(b))
{
}

LinearSystem::~LinearSystem() = default;

Interval LinearSystem::component(int i)
{
    if (!triedBound_) {
        triedBound_ = true;
        haveBound_ = roundsEachOperation && (solveWithBound<float>() || solveWithBound<double>());
    }
    // The bound decides the figures of nearly every line at the first
    // precision; a line it does not decide is worked out exactly.
    if (haveBound_ && precision() <= 128) {
        bounded_ = true;
        Interval r;
        mpfr_set_d(r.lo, high_[i], MPFR_RNDN);
        mpfr_add_d(r.lo, r.lo, low_[i], MPFR_RNDD);
        mpfr_sub_d(r.lo, r.lo, error_[i], MPFR_RNDD);
        mpfr_set_d(r.hi, high_[i], MPFR_RNDN);
        mpfr_add_d(r.hi, r.hi, low_[i], MPFR_RNDU);
        mpfr_add_d(r.hi, r.hi, error_[i], MPFR_RNDU);
        return r;
    }
    bounded_ = false;
    if (!solvedExactly_)
        solveExactly();
    if (singular_)
        return Interval::undefined("the system is singular, so it has no one solution");
    return Interval::rational(exact_[static_cast<std::size_t>(i)]->q);
}

template <typename T>
bool LinearSystem::solveWithBound()
{
    const int n = n_;
    const std::size_t N = static_cast<std::size_t>(n);
    const double u = std::is_same_v<T, float> ? 0x1p-24 : unit;
    const double least = std::is_same_v<T, float> ? 0x1p-149 : leastDouble;

    // 1. R by Gauss-Jordan on [A | I].
    const std::size_t w = 2 * N;
    std::vector<T> m(N * w, T(0));
    std::vector<T> aT(N * N);
    for (std::size_t i = 0; i < N; ++i) {
        for (std::size_t j = 0; j < N; ++j) {
            aT[i * N + j] = static_cast<T>(a_[i * N + j]);
            m[i * w + j] = aT[i * N + j];
        }
        m[i * w + N + i] = T(1);
    }
    for (std::size_t k = 0; k < N; ++k) {
        std::size_t p = k;
        T best = m[k * w + k] < 0 ? -m[k * w + k] : m[k * w + k];
        for (std::size_t i = k + 1; i < N; ++i) {
            const T v = m[i * w + k] < 0 ? -m[i * w + k] : m[i * w + k];
            if (v > best) {
                best = v;
                p = i;
            }
        }
        if (!(best > 0))
            return false;
        if (p != k)
            for (std::size_t j = 0; j < w; ++j)
                std::swap(m[k * w + j], m[p * w + j]);
        T* row = &m[k * w];
        const T inverse = T(1) / row[k];
        for (std::size_t j = k; j < w; ++j)
            row[j] = row[j] * inverse;
        for (std::size_t i = 0; i < N; ++i) {
            if (i == k)
                continue;
            T* other = &m[i * w];
            const T f = other[k];
            if (f == 0)
                continue;
#pragma omp simd
            for (std::size_t j = k; j < w; ++j)
                other[j] = other[j] - f * row[j];
        }
    }
    std::vector<T> r(N * N);
    std::vector<double> r64(N * N);
    for (std::size_t i = 0; i < N; ++i) {
        for (std::size_t j = 0; j < N; ++j) {
            r[i * N + j] = m[i * w + N + j];
            r64[i * N + j] = r[i * N + j];
            if (!finite(r64[i * N + j]))
                return false;
        }
    }

    // 2. alpha_i, from C = R A in T.
    std::vector<double> rowSums(N);
    for (std::size_t k = 0; k < N; ++k) {
        double s = 0;
        for (std::size_t j = 0; j < N; ++j)
            s += magnitude(a_[k * N + j]);
        rowSums[k] = inflate(s);
    }
    std::vector<double> alpha(N);
    double alphaMax = 0;
    std::vector<T> c(N);
    const double gammaT = gamma(n, u);
    for (std::size_t i = 0; i < N; ++i) {
        for (std::size_t j = 0; j < N; ++j)
            c[j] = T(0);
        for (std::size_t k = 0; k < N; ++k) {
            const T rik = r[i * N + k];
            if (rik == 0)
                continue;
            const T* ak = &aT[k * N];
#pragma omp simd
            for (std::size_t j = 0; j < N; ++j)
                c[j] = c[j] + rik * ak[j];
        }
        double off = 0;
        for (std::size_t j = 0; j < N; ++j)
            off += magnitude(static_cast<double>(T(i == j ? 1 : 0) - c[j]));
        double weighted = 0;
        for (std::size_t k = 0; k < N; ++k)
            weighted += magnitude(r64[i * N + k]) * rowSums[k];
        alpha[i] = inflate(off * (1 + 2 * u) + gammaT * inflate(weighted) + static_cast<double>(n) * n * least);
        if (!finite(alpha[i]))
            return false;
        if (alpha[i] > alphaMax)
            alphaMax = alpha[i];
    }
    if (!(alphaMax < 0.5))
        return false;

    // 3. x = R b, refined.
    std::vector<double> high(N, 0), low(N, 0), residual(N), rho(N), d(N), h1(N), h2(N);
    const double gamma3n = gamma(3 * n, unit);
    auto formResidual = [&]() {
        for (std::size_t j = 0; j < N; ++j) {
            if (!(magnitude(high[j]) < 0x1p995))
                return false;
            split(high[j], h1[j], h2[j]);
        }
        for (std::size_t i = 0; i < N; ++i) {
            const double* ai = &a_[i * N];
            double s = b_[i], carried = 0, errors = 0, lows = 0, e;
            for (std::size_t j = 0; j < N; ++j) {
                twoSum(s, -(ai[j] * h1[j]), s, e);
                carried += e;
                errors += magnitude(e);
                twoSum(s, -(ai[j] * h2[j]), s, e);
                carried += e;
                errors += magnitude(e);
                const double p = ai[j] * low[j];
                twoSum(s, -p, s, e);
                carried += e;
                errors += magnitude(e);
                lows += magnitude(p);
            }
            residual[i] = s + carried;
            rho[i] = inflate(gamma3n * inflate(errors) + 2 * unit * inflate(lows) +
                             unit * magnitude(residual[i]) + 4.0 * n * leastDouble);
            if (!finite(residual[i]) || !finite(rho[i]))
                return false;
        }
        return true;
    };
    auto times = [&](const std::vector<double>& v, std::vector<double>& out) {
        for (std::size_t i = 0; i < N; ++i) {
            double s = 0;
            for (std::size_t k = 0; k < N; ++k)
                s += r64[i * N + k] * v[k];
            out[i] = s;
        }
    };
    times(b_, high);
    for (int round = 0; round < 12; ++round) {
        if (!formResidual())
            return false;
        times(residual, d);
        bool settled = true;
        double largest = 0;
        for (std::size_t i = 0; i < N; ++i)
            if (magnitude(high[i]) > largest)
                largest = magnitude(high[i]);
        for (std::size_t i = 0; i < N; ++i) {
            double s, e;
            twoSum(high[i], d[i], s, e);
            double t, f;
            twoSum(s, low[i] + e, t, f);
            high[i] = t;
            low[i] = f;
            if (magnitude(d[i]) > 0x1p-100 * magnitude(high[i]) && magnitude(d[i]) > 0x1p-100 * largest)
                settled = false;
            if (!finite(high[i]))
                return false;
        }
        if (settled)
            break;
    }

    // 4. The bound.
    if (!formResidual())
        return false;
    times(residual, d);
    const double gammaN = gamma(n, unit);
    std::vector<double> z(N);
    double zMax = 0;
    for (std::size_t i = 0; i < N; ++i) {
        double spread = 0, carried = 0;
        for (std::size_t k = 0; k < N; ++k) {
            spread += magnitude(r64[i * N + k]) * magnitude(residual[k]);
            carried += magnitude(r64[i * N + k]) * rho[k];
        }
        z[i] = inflate(magnitude(d[i]) + gammaN * inflate(spread) + inflate(carried));
        if (z[i] > zMax)
            zMax = z[i];
    }
    const double norm = inflate(zMax / ((1 - alphaMax) * (1 - 0x1p-30)));
    error_.assign(N, 0);
    for (std::size_t i = 0; i < N; ++i) {
        error_[i] = inflate(z[i] + alpha[i] * norm);
        if (!finite(error_[i]))
            return false;
    }
    high_ = std::move(high);
    low_ = std::move(low);
    return true;
}

void LinearSystem::solveExactly()
{
    solvedExactly_ = true;
    const std::size_t N = static_cast<std::size_t>(n_);
    const std::size_t w = N + 1;
    // The system as integers: every entry times the largest denominator
    // (a power of two).
    std::vector<Integer> m(N * w);
    mpq_t q;
    mpq_init(q);
    mpz_t scale, t;
    mpz_init_set_ui(scale, 1);
    mpz_init(t);
    auto entry = [&](std::size_t i, std::size_t j) { return j < N ? a_[i * N + j] : b_[i]; };
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = 0; j < w; ++j) {
            mpq_set_d(q, entry(i, j));
            if (mpz_cmp(mpq_denref(q), scale) > 0)
                mpz_set(scale, mpq_denref(q));
        }
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = 0; j < w; ++j) {
            mpq_set_d(q, entry(i, j));
            mpz_divexact(t, scale, mpq_denref(q));
            mpz_mul(m[i * w + j].v, mpq_numref(q), t);
        }

    // Bareiss: after step k, row i > k holds the k+1 by k+1 minors, and the
    // division by the step before's pivot is exact.
    mpz_t previous;
    mpz_init_set_ui(previous, 1);
    for (std::size_t k = 0; k < N && !singular_; ++k) {
        std::size_t p = k;
        while (p < N && mpz_sgn(m[p * w + k].v) == 0)
            ++p;
        if (p == N) {
            singular_ = true;
            break;
        }
        if (p != k)
            for (std::size_t j = 0; j < w; ++j)
                mpz_swap(m[k * w + j].v, m[p * w + j].v);
        for (std::size_t i = k + 1; i < N; ++i) {
            for (std::size_t j = k + 1; j < w; ++j) {
                mpz_mul(t, m[k * w + k].v, m[i * w + j].v);
                mpz_submul(t, m[i * w + k].v, m[k * w + j].v);
                mpz_divexact(m[i * w + j].v, t, previous);
            }
            mpz_set_ui(m[i * w + k].v, 0);
        }
        mpz_set(previous, m[k * w + k].v);
    }
    if (!singular_) {
        // X = D x by back substitution, D the last pivot (the determinant,
        // up to its sign, which x does not depend on).
        mpz_srcptr d = m[(N - 1) * w + N - 1].v;
        std::vector<Integer> x(N);
        for (std::size_t i = N; i-- > 0;) {
            mpz_mul(t, d, m[i * w + N].v);
            for (std::size_t j = i + 1; j < N; ++j)
                mpz_submul(t, m[i * w + j].v, x[j].v);
            mpz_divexact(x[i].v, t, m[i * w + i].v);
        }
        for (std::size_t i = 0; i < N; ++i) {
            exact_.push_back(std::make_unique<Rational>());
            mpq_set_num(exact_.back()->q, x[i].v);
            mpq_set_den(exact_.back()->q, d);
            mpq_canonicalize(exact_.back()->q);
        }
    }
    mpz_clear(previous);
    mpz_clears(scale, t, nullptr);
    mpq_clear(q);
}

} // namespace accuracy
