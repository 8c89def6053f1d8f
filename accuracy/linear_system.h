// The exact solution of a square system of linear equations whose
// coefficients and constants are floats, each component enclosed at the
// working precision, or the fact that the system is singular.
#pragma once

#include "accuracy/interval.h"

#include <gmp.h>

#include <memory>
#include <vector>

namespace accuracy {

class LinearSystem {
public:
    // a holds the n rows of coefficients one after the other, b the constants.
    LinearSystem(int n, std::vector<double> a, std::vector<double> b);
    LinearSystem(const LinearSystem&) = delete;
    LinearSystem& operator=(const LinearSystem&) = delete;
    ~LinearSystem();

    // Component i of the solution at precision(); undefined when the
    // system is singular.
    Interval component(int i);

    // Which way the last component came, for the tests: from the solve in
    // floating point with its proved error bound, or from the exact one.
    bool fromBound() const { return bounded_; }

private:
    // The solve in floating point: a solution near the exact one and a
    // bound on its error that holds whatever the rounding did. False when
    // the bound cannot be proved (a singular or too ill-conditioned system).
    bool solveWithBound();
    template <typename T>
    bool solveWithBound();
    // The exact solution, by fraction-free elimination in integers.
    void solveExactly();

    int n_;
    std::vector<double> a_, b_;
    bool triedBound_ = false;
    bool haveBound_ = false;
    bool bounded_ = false;
    // The solution as the sum of two doubles, and each component's bound.
    std::vector<double> high_, low_, error_;
    bool solvedExactly_ = false;
    bool singular_ = false;
    struct Rational {
        Rational() { mpq_init(q); }
        ~Rational() { mpq_clear(q); }
        Rational(const Rational&) = delete;
        Rational& operator=(const Rational&) = delete;
        mpq_t q;
    };
    std::vector<std::unique_ptr<Rational>> exact_;
};

} // namespace accuracy
