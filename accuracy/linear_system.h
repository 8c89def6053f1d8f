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

    // Component i of the solution at precision(): from the solve in
    // floating point with its proved bound, refined further for each
    // doubling of the precision, and exact beyond; undefined when the
    // system is singular.
    Interval component(int i);

    // How the last component was found, for the tests: the level of
    // refinement behind its bound, or -1 for the exact solve.
    int rounds() const { return rounds_; }

    // The proved enclosure of the exact solution around any x, however far
    // off, with the residual exact or in double: what each level's bound
    // is, for the tests. False when no bound can be proved here.
    bool enclose(const std::vector<double>& x, bool exactResidual, std::vector<Interval>& out);

private:
    // An approximate inverse R of A, the diagonal alone or whole, and
    // alpha_i bounding each row's sum_j |(I - R A)_ij|.
    struct Inverse {
        bool diagonal = true;
        std::vector<double> r;  // the diagonal, or n by n
        std::vector<double> alpha;
        double alphaMax = 0;
    };
    // A solution as the sum of two doubles, and each component's bound.
    struct Solution {
        std::vector<double> high, low, error;
        std::vector<double> residual;  // b - A x, and its bound
        std::vector<double> rho;
    };

    bool factor();
    bool invert();
    template <typename T>
    bool invertWhole();
    bool refine(std::size_t level);
    // b - A x and its bound: in double (x must have no low part), or
    // exactly up to a last rounding.
    bool formResidual(Solution& s, bool exact) const;
    bool bound(Solution& s) const;
    void applyInverse(const std::vector<double>& v, std::vector<double>& out) const;
    void solveFactored(std::vector<double>& v) const;
    void solveExactly();

    int n_;
    std::vector<double> a_, b_;
    int rounds_ = -1;
    // The LU factors with partial pivoting, in float, for the refinement.
    bool triedFloating_ = false;
    bool floating_ = false;
    std::vector<float> lu_;
    std::vector<std::size_t> pivots_;
    Inverse inverse_;
    std::vector<Solution> levels_;  // refined further at each level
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
