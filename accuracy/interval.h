// Enclosures of true values: intervals [lo, hi] of MPFR numbers whose ends
// are rounded outward at every step, so that the true value always lies
// between them. An interval whose ends are equal is the true value itself.
//
// A true value that does not exist is carried the same way, as a status
// with its reason, through every operation that takes it: the logarithm of
// a negative number, a division by zero. So is one that cannot yet be told
// at the working precision (a divisor whose interval holds 0 without being
// 0): the report then works it out again at a higher precision.
#pragma once

#include <gmp.h>
#include <mpfr.h>

#include <string>

namespace accuracy {

// The precision, in bits, of the ends of every interval made; the report
// sets it before it works out a true value (see line.cpp).
mpfr_prec_t precision();
void setPrecision(mpfr_prec_t bits);

enum class Status {
    value,      // [lo, hi] holds the true value
    undecided,  // the precision is too low to tell
    undefined,  // no value: a division by zero, the logarithm of 0
    notReal,    // no real value: the logarithm of a negative number
};

class Interval {
public:
    // Exactly 0.
    Interval();
    // Exactly v (every double is exact at the precisions used, 64 bits and up).
    Interval(double v);
    static Interval integer(const mpz_t v);
    static Interval rational(const mpq_t v);
    // No value, or no real value, for the reason given (a phrase such as
    // "the logarithm of 0 is not a number").
    static Interval undefined(std::string reason);
    static Interval notReal(std::string reason);
    static Interval undecided();

    Interval(const Interval& other);
    Interval(Interval&& other) noexcept;
    Interval& operator=(const Interval& other);
    Interval& operator=(Interval&& other) noexcept;
    ~Interval();

    bool ok() const { return status == Status::value; }
    // The ends are equal: the interval is the true value.
    bool exact() const;
    // Exactly zero.
    bool isZero() const;
    // +1 or -1 when every value inside has that sign, 0 for exactly 0; 2
    // when the interval holds 0 and others (or is no value).
    int sign() const;

    mpfr_t lo, hi;
    Status status = Status::value;
    std::string reason;  // for undefined and notReal
};

Interval operator-(const Interval& a);
Interval operator+(const Interval& a, const Interval& b);
Interval operator-(const Interval& a, const Interval& b);
Interval operator*(const Interval& a, const Interval& b);
// A divisor of exactly 0 gives undefined ("a division by zero"), one that
// only holds 0 gives undecided.
Interval operator/(const Interval& a, const Interval& b);
Interval abs(const Interval& a);
Interval sqr(const Interval& a);
// notReal below 0.
Interval sqrt(const Interval& a);
Interval hypot(const Interval& a, const Interval& b);
// pi, and the interval times 2^k (exact).
Interval pi();
Interval scaled(const Interval& a, long k);

// A function of MPFR's shape, int f(rop, op, rnd), correctly rounded.
using Function = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);
// f over an interval on which it increases: the ends mapped.
Interval increasing(Function f, const Interval& a);
// f of an exact value (an interval whose ends are equal), of any shape:
// rounded down and up. Undecided for an inexact interval.
Interval at(Function f, const Interval& a);
// f(a, b) of two exact values, of any shape.
using BinaryFunction = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);
Interval at(BinaryFunction f, const Interval& a, const Interval& b);
// f(x, u) of MPFR's functions in units of a turn (mpfr_sinu, with u = 360
// for degrees), of an exact value.
using TurnFunction = int (*)(mpfr_ptr, mpfr_srcptr, unsigned long, mpfr_rnd_t);
Interval at(TurnFunction f, const Interval& a, unsigned long u);
// The angle of the point (x, y) from the positive x axis, in degrees,
// for y >= 0 (the angle between 0 and 180); undefined at the origin.
Interval angle(const Interval& y, const Interval& x);

// Which of the two comes first as a status: the first operand's status
// that is not a value, or a value.
Interval propagate(const Interval& a, const Interval& b);

} // namespace accuracy
