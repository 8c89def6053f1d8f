/*
 * Does interval arithmetic on MPFR numbers, with lower ends rounded down and upper ends rounded
 * up, so that a result still encloses the true value. An operation on intervals first hands on an
 * operand that is not a value, then builds its ends from the operand ends where the extremes lie,
 * going through corners when signs decide which those are. Where an interval is too wide to choose
 * a case the result is undecided, and the caller can retry with more bits. The precision is one
 * shared variable read as each interval is made, so it must be set before the inputs are built.
 */
#include "accuracy/interval.h"

#include <utility>

namespace accuracy {

namespace {

mpfr_prec_t working = 128;

// The smaller and the larger of the values, into the end given.
void least(mpfr_ptr to, mpfr_srcptr v)
{
    // The comparison is false when either side is NaN, so a NaN candidate never replaces the end
    // already held.
    if (mpfr_less_p(v, to))
        mpfr_set(to, v, MPFR_RNDN);
}

void most(mpfr_ptr to, mpfr_srcptr v)
{
    if (mpfr_greater_p(v, to))
        mpfr_set(to, v, MPFR_RNDN);
}

using Binary = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);

// op over the box a x b, for an op monotone in each operand: its least and
// its greatest value are at corners. Each corner rounded down for the lower
// end and up for the upper one.
Interval corners(Binary op, const Interval& a, const Interval& b)
{
    // r and t both have the working precision, so the copies to nearest below are exact and keep
    // the direction each corner was rounded in.
    Interval r;
    mpfr_srcptr as[2] = {a.lo, a.hi};
    mpfr_srcptr bs[2] = {b.lo, b.hi};
    mpfr_t t;
    mpfr_init2(t, working);
    bool first = true;
    for (mpfr_srcptr x : as) {
        for (mpfr_srcptr y : bs) {
            // For [-2, 3] times [4, 5] the corners are -8, -10, 12 and 15, which gives [-10, 15].
            op(t, x, y, MPFR_RNDD);
            if (first)
                mpfr_set(r.lo, t, MPFR_RNDN);
            else
                least(r.lo, t);
            op(t, x, y, MPFR_RNDU);
            if (first)
                mpfr_set(r.hi, t, MPFR_RNDN);
            else
                most(r.hi, t);
            // The first corner seeds both ends; without that, the 0 that r starts with would count
            // as a candidate, and [2, 3] times [4, 5] would begin at 0 instead of 8.
            first = false;
        }
    }
    mpfr_clear(t);
    return r;
}

} // namespace

mpfr_prec_t precision()
{
    return working;
}

void setPrecision(mpfr_prec_t bits)
{
    // Intervals that exist already keep the precision they were made with.
    working = bits;
}

Interval::Interval()
{
    mpfr_init2(lo, working);
    mpfr_init2(hi, working);
    mpfr_set_zero(lo, 1);
    mpfr_set_zero(hi, 1);
}

Interval::Interval(double v) : Interval()
{
    mpfr_set_d(lo, v, MPFR_RNDD);
    mpfr_set_d(hi, v, MPFR_RNDU);
}

Interval Interval::integer(const mpz_t v)
{
    Interval r;
    mpfr_set_z(r.lo, v, MPFR_RNDD);
    mpfr_set_z(r.hi, v, MPFR_RNDU);
    return r;
}

Interval Interval::rational(const mpq_t v)
{
    // 1/4 gives two equal ends and so an exact interval; 1/3 gives two neighbouring numbers around
    // it.
    Interval r;
    mpfr_set_q(r.lo, v, MPFR_RNDD);
    mpfr_set_q(r.hi, v, MPFR_RNDU);
    return r;
}

Interval Interval::undefined(std::string why)
{
    // The ends stay at 0 and mean nothing here, so ok() has to be checked before they are read.
    Interval r;
    r.status = Status::undefined;
    r.reason = std::move(why);
    return r;
}

Interval Interval::notReal(std::string why)
{
    Interval r;
    r.status = Status::notReal;
    r.reason = std::move(why);
    return r;
}

Interval Interval::undecided()
{
    Interval r;
    r.status = Status::undecided;
    return r;
}

Interval::Interval(const Interval& other) : status(other.status), reason(other.reason)
{
    // The precision comes from the source, not from the working one, so the copy is exact even
    // after setPrecision.
    mpfr_init2(lo, mpfr_get_prec(other.lo));
    mpfr_init2(hi, mpfr_get_prec(other.hi));
    mpfr_set(lo, other.lo, MPFR_RNDN);
    mpfr_set(hi, other.hi, MPFR_RNDN);
}

// The ends must be initialised before the assignment, which swaps them; the source is left as an
// exact 0.
Interval::Interval(Interval&& other) noexcept : Interval()
{
    *this = std::move(other);
}

Interval& Interval::operator=(const Interval& other)
{
    // mpfr_set_prec discards the number held, so assigning an interval to itself would lose its
    // value.
    if (this != &other) {
        mpfr_set_prec(lo, mpfr_get_prec(other.lo));
        mpfr_set_prec(hi, mpfr_get_prec(other.hi));
        mpfr_set(lo, other.lo, MPFR_RNDN);
        mpfr_set(hi, other.hi, MPFR_RNDN);
        status = other.status;
        reason = other.reason;
    }
    return *this;
}

Interval& Interval::operator=(Interval&& other) noexcept
{
    // Swapping hands the old ends to other, whose destructor frees them.
    mpfr_swap(lo, other.lo);
    mpfr_swap(hi, other.hi);
    std::swap(status, other.status);
    std::swap(reason, other.reason);
    return *this;
}

Interval::~Interval()
{
    mpfr_clear(lo);
    mpfr_clear(hi);
}

bool Interval::exact() const
{
    return ok() && mpfr_equal_p(lo, hi);
}

bool Interval::isZero() const
{
    return exact() && mpfr_zero_p(lo);
}

int Interval::sign() const
{
    if (!ok())
        return 2;
    if (mpfr_sgn(lo) > 0)
        return 1;
    if (mpfr_sgn(hi) < 0)
        return -1;
    // An interval that only touches 0, such as [0, 3], gives 2 as well.
    return isZero() ? 0 : 2;
}

Interval propagate(const Interval& a, const Interval& b)
{
    if (!a.ok())
        return a;
    if (!b.ok())
        return b;
    // Callers use this fresh interval as the storage for their result.
    return Interval();
}

Interval operator-(const Interval& a)
{
    if (!a.ok())
        return a;
    Interval r;
    // The ends change places: [2, 3] becomes [-3, -2].
    mpfr_neg(r.lo, a.hi, MPFR_RNDD);
    mpfr_neg(r.hi, a.lo, MPFR_RNDU);
    return r;
}

Interval operator+(const Interval& a, const Interval& b)
{
    Interval r = propagate(a, b);
    if (!r.ok())
        return r;
    mpfr_add(r.lo, a.lo, b.lo, MPFR_RNDD);
    mpfr_add(r.hi, a.hi, b.hi, MPFR_RNDU);
    return r;
}

Interval operator-(const Interval& a, const Interval& b)
{
    Interval r = propagate(a, b);
    if (!r.ok())
        return r;
    // The least difference takes the largest b: [5, 6] - [1, 2] is [3, 5]. The operands count as
    // independent, so an inexact interval minus itself is not exactly 0.
    mpfr_sub(r.lo, a.lo, b.hi, MPFR_RNDD);
    mpfr_sub(r.hi, a.hi, b.lo, MPFR_RNDU);
    return r;
}

Interval operator*(const Interval& a, const Interval& b)
{
    Interval r = propagate(a, b);
    if (!r.ok())
        return r;
    return corners(mpfr_mul, a, b);
}

Interval operator/(const Interval& a, const Interval& b)
{
    Interval r = propagate(a, b);
    if (!r.ok())
        return r;
    switch (b.sign()) {
    case 0:
        return Interval::undefined("a division by zero");
    case 2:
        return Interval::undecided();
    default:
        // b keeps one sign, so a / b is monotone in each operand.
        return corners(mpfr_div, a, b);
    }
}

Interval abs(const Interval& a)
{
    if (!a.ok() || mpfr_sgn(a.lo) >= 0)
        return a;
    if (mpfr_sgn(a.hi) <= 0)
        return -a;
    Interval r;
    // Here a has 0 strictly inside, so the least magnitude is 0 and the greatest is at the farther
    // end: [-3, 2] gives [0, 3].
    mpfr_set_zero(r.lo, 1);
    mpfr_neg(r.hi, a.lo, MPFR_RNDU);
    most(r.hi, a.hi);
    return r;
}

Interval sqr(const Interval& a)
{
    if (!a.ok())
        return a;
    // Going through the magnitude keeps the square from falling below 0: [-3, 2] gives [0, 9],
    // where a * a would give [-6, 9].
    const Interval m = abs(a);
    Interval r;
    mpfr_sqr(r.lo, m.lo, MPFR_RNDD);
    mpfr_sqr(r.hi, m.hi, MPFR_RNDU);
    return r;
}

Interval sqrt(const Interval& a)
{
    if (!a.ok())
        return a;
    if (mpfr_sgn(a.hi) < 0)
        return Interval::notReal("the square root of a negative number");
    // Only part of the interval is below 0, so whether a real root exists is still open.
    if (mpfr_sgn(a.lo) < 0)
        return Interval::undecided();
    Interval r;
    mpfr_sqrt(r.lo, a.lo, MPFR_RNDD);
    mpfr_sqrt(r.hi, a.hi, MPFR_RNDU);
    return r;
}

Interval hypot(const Interval& a, const Interval& b)
{
    Interval r = propagate(a, b);
    if (!r.ok())
        return r;
    // hypot grows with each magnitude, so the least ends and the greatest ends can be paired
    // directly.
    const Interval x = abs(a);
    const Interval y = abs(b);
    mpfr_hypot(r.lo, x.lo, y.lo, MPFR_RNDD);
    mpfr_hypot(r.hi, x.hi, y.hi, MPFR_RNDU);
    return r;
}

Interval pi()
{
    Interval r;
    mpfr_const_pi(r.lo, MPFR_RNDD);
    mpfr_const_pi(r.hi, MPFR_RNDU);
    return r;
}

Interval scaled(const Interval& a, long k)
{
    if (!a.ok())
        return a;
    Interval r;
    mpfr_mul_2si(r.lo, a.lo, k, MPFR_RNDD);
    mpfr_mul_2si(r.hi, a.hi, k, MPFR_RNDU);
    return r;
}

Interval increasing(Function f, const Interval& a)
{
    if (!a.ok())
        return a;
    // Only the ends are evaluated, so an f that turns inside the interval would give a wrong
    // enclosure.
    Interval r;
    f(r.lo, a.lo, MPFR_RNDD);
    f(r.hi, a.hi, MPFR_RNDU);
    return r;
}

Interval at(Function f, const Interval& a)
{
    if (!a.ok())
        return a;
    // Nothing is known of f between two different ends; with equal ends, a.lo stands for the whole
    // interval.
    if (!a.exact())
        return Interval::undecided();
    Interval r;
    f(r.lo, a.lo, MPFR_RNDD);
    f(r.hi, a.lo, MPFR_RNDU);
    return r;
}

Interval at(BinaryFunction f, const Interval& a, const Interval& b)
{
    Interval r = propagate(a, b);
    if (!r.ok())
        return r;
    if (!a.exact() || !b.exact())
        return Interval::undecided();
    f(r.lo, a.lo, b.lo, MPFR_RNDD);
    f(r.hi, a.lo, b.lo, MPFR_RNDU);
    return r;
}

Interval at(TurnFunction f, const Interval& a, unsigned long u)
{
    if (!a.ok())
        return a;
    if (!a.exact())
        return Interval::undecided();
    Interval r;
    f(r.lo, a.lo, u, MPFR_RNDD);
    f(r.hi, a.lo, u, MPFR_RNDU);
    return r;
}

Interval angle(const Interval& y, const Interval& x)
{
    Interval r = propagate(y, x);
    if (!r.ok())
        return r;
    if (x.isZero() && y.isZero())
        return Interval::undefined("a point has no direction");
    // The caller promises y >= 0, so a part below 0 can be cut off. The zero put in is +0 because
    // atan2 at a negative x gives 180 for +0 but -180 for -0.
    Interval up = y;
    if (mpfr_sgn(up.lo) < 0)
        mpfr_set_zero(up.lo, 1);
    // The origin inside the box: the angle could be anything.
    if (mpfr_sgn(up.lo) == 0 && mpfr_sgn(x.lo) <= 0 && mpfr_sgn(x.hi) >= 0)
        return Interval::undecided();
    // atan2 over y >= 0 decreases with x, and increases or decreases with y
    // by the sign of x: monotone in each, so the corners hold its extremes.
    return corners([](mpfr_ptr rop, mpfr_srcptr b, mpfr_srcptr a, mpfr_rnd_t rnd) {
        // The 360 makes the result degrees. For y = 1 and x in [-1, 1] the corners are 135 and 45,
        // so the angle is in [45, 135].
        return mpfr_atan2u(rop, b, a, 360, rnd);
    }, up, x);
}

} // namespace accuracy
