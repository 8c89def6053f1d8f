// The exact solution of A x = b, A and b of floats: by a solve in floating
// point whose error is bounded by a proof, or, where that bound does not
// hold or does not decide the figures, exactly.
//
// The solve in floating point, for n up to 100 in a fraction of the
// dialog's own time:
//
// 1. The LU factors of A with partial pivoting, in float, for the
//    refinement below. Nothing depends on their accuracy.
// 2. R, an approximate inverse of A, and for each row i a bound alpha_i on
//    sum_j |(I - R A)_ij|. R is the inverse of A's diagonal when that gives
//    alpha < 1 (a diagonally dominant system: alpha_i is then sum over
//    j != i of |a_ij / a_ii|, plus the rounding of 1/a_ii), found in n^2
//    operations; otherwise R is A's inverse by Gauss-Jordan elimination
//    with partial pivoting, in float (four to a register) or, when that is
//    too coarse, in double, and alpha_i is the computed |I - R A| plus the
//    rounding of every product and sum of R A, at most gamma_n (|R| |A|)_ij
//    with gamma_n = n u / (1 - n u), u the type's unit roundoff (and n times
//    the least subnormal for products that underflow); the row sums of
//    |R| |A| are |R| (|A| 1). With alpha = max alpha_i < 1, R A is
//    invertible, and so is A: the system is not singular.
// 3. x = the solve of b with the factors, refined by solves of the residual
//    r = b - A x. At the first level x is a double and r is formed in
//    double, within gamma_(n+1) (|b| + |A| |x|); at the later levels x is
//    the sum of two doubles and r is formed exactly up to a bounded last
//    rounding (each product of a float and a double split into two halves
//    that multiply exactly, Veltkamp's split; the sums by Knuth's TwoSum,
//    exact; their error terms summed, within gamma_3n times the sum of their
//    magnitudes). rho is r's bound.
// 4. The bound: the error e = x* - x of the exact solution x* satisfies
//    e = R r* + (I - R A) e (r* the exact residual), so with
//    z = |R r| + gamma_n |R| |r| + |R| rho,
//    ||e|| <= max z / (1 - alpha) and |e_i| <= z_i + alpha_i ||e||.
//    Every quantity of the bound is itself computed in double from
//    nonnegative terms, with fewer than 10^5 roundings, and enlarged by a
//    factor 1 + 2^-20 and 2^-1000, which covers their own rounding.
//
// The first precision takes x refined in double to about 2^-48 of it
// (enough, for a well-conditioned system, to decide the figures of a float's
// error); each doubling up to 512 bits takes it up to three rounds further,
// to about 2^-100 and then 2^-106; beyond, the exact solve.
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

// Every product and sum below must round on its own, none fused with
// another: the build compiles this with -ffp-contract=off.
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD != 0
constexpr bool roundsEachOperation = false;
#else
constexpr bool roundsEachOperation = true;
#endif

// alpha must stay below this for the bound's 1 / (1 - alpha).
constexpr double largestAlpha = 1 - 0x1p-10;

} // namespace

LinearSystem::LinearSystem(int n, std::vector<double> a, std::vector<double> b)
    : n_(n), a_(std::move(a)), b_(std::move(b))
{
}

LinearSystem::~LinearSystem() = default;

Interval LinearSystem::component(int i)
{
    if (!triedFloating_) {
        triedFloating_ = true;
        floating_ = roundsEachOperation && factor() && invert();
    }
    const std::size_t rounds = precision() <= 128 ? 0 : precision() <= 256 ? 1 : precision() <= 512 ? 2 : 3;
    const std::size_t k = static_cast<std::size_t>(i);
    if (floating_ && rounds < 3 && refine(rounds)) {
        rounds_ = static_cast<int>(rounds);
        const Solution& s = levels_[rounds];
        Interval r;
        mpfr_set_d(r.lo, s.high[k], MPFR_RNDN);
        mpfr_add_d(r.lo, r.lo, s.low[k], MPFR_RNDD);
        mpfr_sub_d(r.lo, r.lo, s.error[k], MPFR_RNDD);
        mpfr_set_d(r.hi, s.high[k], MPFR_RNDN);
        mpfr_add_d(r.hi, r.hi, s.low[k], MPFR_RNDU);
        mpfr_add_d(r.hi, r.hi, s.error[k], MPFR_RNDU);
        return r;
    }
    rounds_ = -1;
    if (!solvedExactly_)
        solveExactly();
    if (singular_)
        return Interval::undefined("the system is singular, so it has no one solution");
    return Interval::rational(exact_[k]->q);
}

bool LinearSystem::enclose(const std::vector<double>& x, bool exactResidual, std::vector<Interval>& out)
{
    if (!triedFloating_) {
        triedFloating_ = true;
        floating_ = roundsEachOperation && factor() && invert();
    }
    Solution s;
    s.high = x;
    s.low.assign(x.size(), 0);
    if (!floating_ || !formResidual(s, exactResidual) || !bound(s))
        return false;
    out.clear();
    for (std::size_t i = 0; i < x.size(); ++i) {
        Interval r;
        mpfr_set_d(r.lo, x[i], MPFR_RNDN);
        mpfr_sub_d(r.lo, r.lo, s.error[i], MPFR_RNDD);
        mpfr_set_d(r.hi, x[i], MPFR_RNDN);
        mpfr_add_d(r.hi, r.hi, s.error[i], MPFR_RNDU);
        out.push_back(std::move(r));
    }
    return true;
}

bool LinearSystem::factor()
{
    const std::size_t N = static_cast<std::size_t>(n_);
    lu_.assign(a_.begin(), a_.end());
    pivots_.assign(N, 0);
    for (std::size_t k = 0; k < N; ++k) {
        std::size_t p = k;
        float best = lu_[k * N + k] < 0 ? -lu_[k * N + k] : lu_[k * N + k];
        for (std::size_t i = k + 1; i < N; ++i) {
            const float v = lu_[i * N + k] < 0 ? -lu_[i * N + k] : lu_[i * N + k];
            if (v > best) {
                best = v;
                p = i;
            }
        }
        if (!(best > 0) || !finite(best))
            return false;
        pivots_[k] = p;
        if (p != k)
            for (std::size_t j = 0; j < N; ++j)
                std::swap(lu_[k * N + j], lu_[p * N + j]);
        const float* row = &lu_[k * N];
        for (std::size_t i = k + 1; i < N; ++i) {
            float* other = &lu_[i * N];
            const float l = other[k] / row[k];
            other[k] = l;
            if (l == 0)
                continue;
#pragma omp simd
            for (std::size_t j = k + 1; j < N; ++j)
                other[j] = other[j] - l * row[j];
        }
    }
    return true;
}

void LinearSystem::solveFactored(std::vector<double>& v) const
{
    const std::size_t N = static_cast<std::size_t>(n_);
    for (std::size_t k = 0; k < N; ++k)
        std::swap(v[k], v[pivots_[k]]);
    for (std::size_t i = 0; i < N; ++i) {
        double s = v[i];
        for (std::size_t j = 0; j < i; ++j)
            s -= static_cast<double>(lu_[i * N + j]) * v[j];
        v[i] = s;
    }
    for (std::size_t i = N; i-- > 0;) {
        double s = v[i];
        for (std::size_t j = i + 1; j < N; ++j)
            s -= static_cast<double>(lu_[i * N + j]) * v[j];
        v[i] = s / lu_[i * N + i];
    }
}

bool LinearSystem::invert()
{
    const std::size_t N = static_cast<std::size_t>(n_);
    Inverse& inv = inverse_;
    inv.diagonal = true;
    inv.r.assign(N, 0);
    inv.alpha.assign(N, 0);
    inv.alphaMax = 0;
    bool dominant = true;
    for (std::size_t i = 0; i < N && dominant; ++i) {
        const double d = a_[i * N + i];
        if (d == 0) {
            dominant = false;
            break;
        }
        inv.r[i] = 1 / d;
        double off = 0;
        for (std::size_t j = 0; j < N; ++j)
            if (j != i)
                off += magnitude(a_[i * N + j]);
        // (I - R A)_ii = 1 - fl(1/d) d, at most u; the rest |a_ij / d|.
        inv.alpha[i] = inflate(2 * unit + magnitude(inv.r[i]) * inflate(off));
        if (!(inv.alpha[i] < largestAlpha))
            dominant = false;
        else if (inv.alpha[i] > inv.alphaMax)
            inv.alphaMax = inv.alpha[i];
    }
    return dominant || invertWhole<float>() || invertWhole<double>();
}

template <typename T>
bool LinearSystem::invertWhole()
{
    const std::size_t N = static_cast<std::size_t>(n_);
    const double u = std::is_same_v<T, float> ? 0x1p-24 : unit;
    const double least = std::is_same_v<T, float> ? 0x1p-149 : leastDouble;
    Inverse& inv = inverse_;
    inv.diagonal = false;

    // R by Gauss-Jordan on [A | I].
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
    inv.r.assign(N * N, 0);
    for (std::size_t i = 0; i < N; ++i) {
        for (std::size_t j = 0; j < N; ++j) {
            r[i * N + j] = m[i * w + N + j];
            inv.r[i * N + j] = r[i * N + j];
            if (!finite(inv.r[i * N + j]))
                return false;
        }
    }

    // alpha_i, from C = R A in T.
    std::vector<double> rowSums(N);
    for (std::size_t k = 0; k < N; ++k) {
        double s = 0;
        for (std::size_t j = 0; j < N; ++j)
            s += magnitude(a_[k * N + j]);
        rowSums[k] = inflate(s);
    }
    inv.alphaMax = 0;
    std::vector<T> c(N);
    const double gammaT = gamma(n_, u);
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
            weighted += magnitude(inv.r[i * N + k]) * rowSums[k];
        inv.alpha[i] = inflate(off * (1 + 2 * u) + gammaT * inflate(weighted) +
                               static_cast<double>(n_) * n_ * least);
        if (!(inv.alpha[i] < largestAlpha))
            return false;
        if (inv.alpha[i] > inv.alphaMax)
            inv.alphaMax = inv.alpha[i];
    }
    return true;
}

void LinearSystem::applyInverse(const std::vector<double>& v, std::vector<double>& out) const
{
    const std::size_t N = static_cast<std::size_t>(n_);
    const std::vector<double>& r = inverse_.r;
    for (std::size_t i = 0; i < N; ++i) {
        if (inverse_.diagonal) {
            out[i] = r[i] * v[i];
            continue;
        }
        double s = 0;
        for (std::size_t k = 0; k < N; ++k)
            s += r[i * N + k] * v[k];
        out[i] = s;
    }
}

bool LinearSystem::refine(std::size_t level)
{
    const std::size_t N = static_cast<std::size_t>(n_);
    while (levels_.size() <= level) {
        Solution next;
        // The first level: x in double, refined with residuals in double
        // until it settles near 2^-48; each level after it, up to three
        // rounds more with exact residuals, x as the sum of two doubles.
        const bool first = levels_.empty();
        if (first) {
            next.high = b_;
            solveFactored(next.high);
            next.low.assign(N, 0);
        } else {
            next.high = levels_.back().high;
            next.low = levels_.back().low;
        }
        const double settled = first ? 0x1p-48 : levels_.size() == 1 ? 0x1p-100 : 0x1p-106;
        for (int round = 0; round < (first ? 4 : 3); ++round) {
            if (!formResidual(next, !first)) {
                floating_ = false;
                return false;
            }
            std::vector<double> d = next.residual;
            solveFactored(d);
            bool done = true;
            for (std::size_t i = 0; i < N; ++i) {
                double s, e, f;
                twoSum(next.high[i], d[i], s, e);
                if (first) {
                    next.high[i] = s;
                } else {
                    twoSum(s, next.low[i] + e, next.high[i], f);
                    next.low[i] = f;
                }
                if (magnitude(d[i]) > settled * magnitude(next.high[i]))
                    done = false;
            }
            if (done)
                break;
        }
        if (!formResidual(next, !first) || !bound(next)) {
            floating_ = false;
            return false;
        }
        levels_.push_back(std::move(next));
    }
    return true;
}

bool LinearSystem::formResidual(Solution& s, bool exact) const
{
    const std::size_t N = static_cast<std::size_t>(n_);
    if (!exact) {
        // In double, x having no low part: |r - (b - A x)| is at most
        // gamma_(n+1) (|b| + |A| |x|), and a subnormal's gap for each
        // product.
        s.residual.assign(N, 0);
        s.rho.assign(N, 0);
        const double gammaN1 = gamma(n_ + 1, unit);
        for (std::size_t i = 0; i < N; ++i) {
            const double* ai = &a_[i * N];
            double sum = b_[i], size = magnitude(b_[i]);
            for (std::size_t j = 0; j < N; ++j) {
                const double p = ai[j] * s.high[j];
                sum = sum - p;
                size = size + magnitude(p);
            }
            s.residual[i] = sum;
            s.rho[i] = inflate(gammaN1 * inflate(size) + 2.0 * (n_ + 1) * leastDouble);
            if (!finite(sum) || !finite(s.rho[i]))
                return false;
        }
        return true;
    }
    std::vector<double> h1(N), h2(N);
    for (std::size_t j = 0; j < N; ++j) {
        if (!(magnitude(s.high[j]) < 0x1p995) || !finite(s.low[j]))
            return false;
        split(s.high[j], h1[j], h2[j]);
    }
    s.residual.assign(N, 0);
    s.rho.assign(N, 0);
    const double gamma3n = gamma(3 * n_, unit);
    for (std::size_t i = 0; i < N; ++i) {
        const double* ai = &a_[i * N];
        double sum = b_[i], carried = 0, errors = 0, lows = 0, e;
        for (std::size_t j = 0; j < N; ++j) {
            twoSum(sum, -(ai[j] * h1[j]), sum, e);
            carried += e;
            errors += magnitude(e);
            twoSum(sum, -(ai[j] * h2[j]), sum, e);
            carried += e;
            errors += magnitude(e);
            const double p = ai[j] * s.low[j];
            twoSum(sum, -p, sum, e);
            carried += e;
            errors += magnitude(e);
            lows += magnitude(p);
        }
        s.residual[i] = sum + carried;
        s.rho[i] = inflate(gamma3n * inflate(errors) + 2 * unit * inflate(lows) + unit * magnitude(s.residual[i]) +
                           4.0 * n_ * leastDouble);
        if (!finite(s.residual[i]) || !finite(s.rho[i]))
            return false;
    }
    return true;
}

bool LinearSystem::bound(Solution& s) const
{
    const std::size_t N = static_cast<std::size_t>(n_);
    const std::vector<double>& r = inverse_.r;
    std::vector<double> d(N);
    applyInverse(s.residual, d);
    const double gammaN = gamma(n_, unit);
    std::vector<double> z(N);
    double zMax = 0;
    for (std::size_t i = 0; i < N; ++i) {
        double spread = 0, carried = 0;
        if (inverse_.diagonal) {
            spread = magnitude(r[i]) * magnitude(s.residual[i]);
            carried = magnitude(r[i]) * s.rho[i];
        } else {
            for (std::size_t k = 0; k < N; ++k) {
                spread += magnitude(r[i * N + k]) * magnitude(s.residual[k]);
                carried += magnitude(r[i * N + k]) * s.rho[k];
            }
        }
        z[i] = inflate(magnitude(d[i]) + gammaN * inflate(spread) + inflate(carried));
        if (z[i] > zMax)
            zMax = z[i];
    }
    const double norm = inflate(zMax / ((1 - inverse_.alphaMax) * (1 - 0x1p-30)));
    s.error.assign(N, 0);
    for (std::size_t i = 0; i < N; ++i) {
        s.error[i] = inflate(z[i] + inverse_.alpha[i] * norm);
        if (!finite(s.error[i]))
            return false;
    }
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
