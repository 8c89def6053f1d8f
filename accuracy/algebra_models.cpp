// The models of the complex numbers, the vectors, the matrices and the
// primes.
#include "accuracy/models.h"

namespace accuracy {

namespace {

// --- Complex No ----------------------------------------------------------------
//
// Choices 1 to 4: the sum, difference, product and quotient of the two
// numbers as read (floats), exactly; each part is held as a float.
// Choice 5: the square root u + iv with u >= 0 of a + ib, v taking the
// sign of b (+ for b = 0), as the dialog pairs them; both held as doubles.

struct ComplexPart {
    const char* name;
    // Every function takes all four parts, used or not, so that the eight entries of the table
    // share one signature. A lambda converts to this plain pointer only while it captures nothing.
    Interval (*truth)(const Interval& a, const Interval& b, const Interval& c, const Interval& d);
    const char* cause;
};

// Divides one part of (a + ib)(c - id) by c^2 + d^2, which is zero only for c = d = 0. For (1 +
// 2i)/(3 + 4i) the tops are 3 + 8 = 11 and 6 - 4 = 2, both over 25, which gives 0.44 and 0.08.
Interval quotientPart(const Interval& top, const Interval& c, const Interval& d)
{
    const Interval size = sqr(c) + sqr(d);
    if (size.isZero())
        return Interval::undefined("a division by the complex number 0");
    return top / size;
}

// Indexed by choice - 1, then the real part before the imaginary one, the order in which
// complexModel takes the written values; swapping two entries would set a value beside the wrong
// truth. The table must keep static storage, since the functions stored in the lines hold
// references into it.
const ComplexPart complexParts[4][2] = {
    {{"Complex No, real part of the sum", [](const Interval& a, const Interval&, const Interval& c,
                                             const Interval&) { return a + c; },
      "the sum in double of the floats read, stored as a float"},
     {"Complex No, imaginary part of the sum", [](const Interval&, const Interval& b, const Interval&,
                                                  const Interval& d) { return b + d; },
      "the sum in double of the floats read, stored as a float"}},
    {{"Complex No, real part of the difference", [](const Interval& a, const Interval&, const Interval& c,
                                                    const Interval&) { return a - c; },
      "the difference in double of the floats read, stored as a float"},
     {"Complex No, imaginary part of the difference", [](const Interval&, const Interval& b, const Interval&,
                                                         const Interval& d) { return b - d; },
      "the difference in double of the floats read, stored as a float"}},
    {{"Complex No, real part of the product", [](const Interval& a, const Interval& b, const Interval& c,
                                                 const Interval& d) { return a * c - b * d; },
      "ac - bd in double of the floats read, stored as a float"},
     {"Complex No, imaginary part of the product", [](const Interval& a, const Interval& b, const Interval& c,
                                                      const Interval& d) { return b * c + a * d; },
      "bc + ad in double of the floats read, stored as a float"}},
    {{"Complex No, real part of the quotient", [](const Interval& a, const Interval& b, const Interval& c,
                                                  const Interval& d) { return quotientPart(a * c + b * d, c, d); },
      "(ac + bd)/(c^2 + d^2) in double of the floats read, stored as a float"},
     {"Complex No, imaginary part of the quotient", [](const Interval& a, const Interval& b, const Interval& c,
                                                       const Interval& d) { return quotientPart(b * c - a * d, c, d); },
      "(bc - ad)/(c^2 + d^2) in double of the floats read, stored as a float"}},
};

// The square root's two parts: u = sqrt((|z| + a)/2) and |v| = |b|/(2u)
// for a >= 0, the other way round for a < 0, so that neither is a
// difference of near numbers.
Interval rootPart(double a, double b, bool imaginary)
{
    const Interval A(a), B(b);
    const Interval z = hypot(A, B);
    // Only a = b = 0 gets here. Both parts of the root are then 0, and going on would divide 0 by
    // 0 for the second part.
    if (z.isZero())
        return Interval();
    // The part computed first is the one whose radicand adds two numbers of the same sign: u for a
    // >= 0, |v| for a < 0.
    const bool realFirst = a >= 0;
    // With a = 3, b = 4 the size is 5 and this is sqrt((5 + 3)/2) = 2, which is u. With a = -3, b
    // = -4 it is again 2, but now it is |v|. It is above 0 for a nonzero z, so the division below
    // has a divisor.
    const Interval first = sqrt(scaled(z + (realFirst ? A : -A), -1));
    // The comparison binds before the conditional: the first part is returned when the part asked
    // for is the one computed first. Otherwise the other follows from 2uv = b, for a = 3, b = 4 as
    // 4/(2 * 2) = 1, so the root is 2 + i.
    Interval part = imaginary == !realFirst ? first : abs(B) / scaled(first, 1);
    // Both formulas give a size, so the sign of b is put on v here. A b of -0.0 is not below 0 and
    // leaves v positive.
    return imaginary && b < 0 ? -part : part;
}

} // namespace

// The calls on the dialog follow its own sequence: the choice, the numbers, then the written
// parts, real before imaginary. Any other order of calls would pair numbers with the wrong
// meaning.
void complexModel(Dialog& dialog, Lines& lines)
{
    const int choice = dialog.readInt();
    // This also guards the index choice - 1 into complexParts further down. An unknown choice adds
    // no line.
    if (choice < 1 || choice > 5)
        return;
    const double a = dialog.readFloat();
    const double b = dialog.readFloat();
    // The square root takes a single complex number, so it must branch off before c and d are
    // read.
    if (choice == 5) {
        const double u = dialog.written('d');
        const double v = dialog.written('d');
        // These words describe the dialog's recipe, which takes |z| - a for v and so can cancel
        // when b is small beside a > 0. The truth comes from rootPart, by another route.
        const std::string cause = "u = sqrt((|z| + a)/2) and v = sqrt((|z| - a)/2), |z| and both square roots "
                                  "by the logarithm's and the exponential's series";
        lines.push_back({"Complex No, real part of the root", {u, Type::double_},
                         [a, b] { return rootPart(a, b, false); }, cause + dialog.readNote()});
        lines.push_back({"Complex No, imaginary part of the root", {v, Type::double_},
                         [a, b] { return rootPart(a, b, true); }, cause + dialog.readNote()});
        return;
    }
    const double c = dialog.readFloat();
    const double d = dialog.readFloat();
    for (const ComplexPart& part : complexParts[choice - 1]) {
        const double held = dialog.written('f');
        // The numbers are copied into the function, which outlives this call inside lines. The
        // reference to part stays good because it refers to the table's element, not to a local
        // copy.
        lines.push_back({part.name, {held, Type::float_},
                         [&part, a, b, c, d] { return part.truth(Interval(a), Interval(b), Interval(c), Interval(d)); },
                         part.cause + dialog.readNote()});
    }
}

// --- Vectors -------------------------------------------------------------------
//
// Choices 1 to 4: the sum, difference, scalar and vector products of the
// two vectors as read (floats), exactly, held as floats. Choices 5 and 6:
// the modulus and the angles with the axes, in degrees, held as doubles.

namespace {

struct Vectors {
    // The first vector is in v[0] to v[2], the second in v[3] to v[5], in the order read; at(3 +
    // p) is therefore the second vector's component p.
    double v[6];
    Interval at(int i) const { return Interval(v[i]); }
};

// One component of the sum, the difference or, by default, the vector product. Choice 3 must not
// come here: its result is one number and vectorModel deals with it first.
Interval component(const Vectors& v, int choice, int axis)
{
    // The three indices run cyclically, so one formula serves all axes. For y, p = 1, q = 2 and r
    // = 0, which gives z1 x2 - z2 x1 with no separate change of sign.
    const int p = axis, q = (axis + 1) % 3, r = (axis + 2) % 3;
    switch (choice) {
    case 1:
        return v.at(p) + v.at(3 + p);
    case 2:
        return v.at(p) - v.at(3 + p);
    default:
        // (v1 x v2)_p = v1_q v2_r - v2_q v1_r.
        return v.at(q) * v.at(3 + r) - v.at(3 + q) * v.at(r);
    }
}

constexpr const char* axes[] = {"x", "y", "z"};

} // namespace

void vectorModel(Dialog& dialog, Lines& lines)
{
    const int choice = dialog.readInt();
    if (choice >= 1 && choice <= 4) {
        Vectors v{};
        // Fills the first vector and then the second, which is the layout that component and the
        // scalar product rely on.
        for (double& x : v.v)
            x = dialog.readFloat();
        // The scalar product has one written value, so it leaves before the loop that takes three.
        if (choice == 3) {
            const double held = dialog.written('f');
            lines.push_back({"Vectors, scalar product", {held, Type::float_},
                             [v] { return v.at(0) * v.at(3) + v.at(1) * v.at(4) + v.at(2) * v.at(5); },
                             "the sum of the products in double of the floats read, stored as a float" +
                                 dialog.readNote()});
            return;
        }
        const char* what = choice == 1 ? "sum" : choice == 2 ? "difference" : "vector product";
        const std::string cause = choice == 4 ? "the differences of products in double of the floats read, stored "
                                                "as a float"
                                              : std::string("the ") + what + " in double of the floats read, stored "
                                                "as a float";
        for (int axis = 0; axis < 3; ++axis) {
            const double held = dialog.written('f');
            // v, choice and axis are captured by value, because the loop moves on and the locals
            // end before the stored function does.
            lines.push_back({std::string("Vectors, ") + axes[axis] + " component of the " + what,
                             {held, Type::float_}, [v, choice, axis] { return component(v, choice, axis); },
                             cause + dialog.readNote()});
        }
        return;
    }
    if (choice != 5 && choice != 6)
        return;
    double x[3];
    for (double& c : x)
        c = dialog.readFloat();
    if (choice == 5) {
        const double held = dialog.written('d');
        // The nesting gives sqrt((x^2 + y^2) + z^2): for (2, 3, 6) the inner value is sqrt(13) and
        // the outer one sqrt(13 + 36) = 7. The array x is captured whole, by copy.
        lines.push_back({"Vectors, modulus", {held, Type::double_},
                         [x] { return hypot(hypot(Interval(x[0]), Interval(x[1])), Interval(x[2])); },
                         "the square root of x^2 + y^2 + z^2 by the logarithm's and the exponential's series" +
                             dialog.readNote()});
        return;
    }
    for (int axis = 0; axis < 3; ++axis) {
        const double held = dialog.written('d');
        lines.push_back({std::string("Vectors, angle with the ") + axes[axis] + " axis", {held, Type::double_},
                         [x, axis] {
                             const Interval along(x[axis]);
                             // The length of the vector's part at right angles to the axis. The
                             // angle is taken from this and the component along the axis, so no
                             // arccosine near 1 or -1 is needed; for (1, 1, 0) and the x axis both
                             // are 1 and the angle is 45 degrees.
                             const Interval across = hypot(Interval(x[(axis + 1) % 3]), Interval(x[(axis + 2) % 3]));
                             Interval t = angle(across, along);
                             // With three components of 0 both lengths are 0 and there is no
                             // angle; the reason is reworded here in terms of the vector.
                             if (t.status == Status::undefined)
                                 return Interval::undefined("the zero vector has no direction");
                             return t;
                         },
                         "the arccosine's series of the component over the modulus, the modulus by the "
                         "logarithm's and the exponential's series" +
                             dialog.readNote()});
    }
}

// --- Matrix --------------------------------------------------------------------
//
// Integers in 32-bit arithmetic that wraps: a line only for an element
// whose exact value is not the one written.

namespace {

// Compares the written element with the exact one and adds a line only when they differ. For
// 2147483647 + 1 the exact value is 2147483648, the wrapped one -2147483648, and a line is added.
void addWrapped(Lines& lines, const std::string& name, double held, const mpz_t exact, const char* cause)
{
    if (mpz_cmp_d(exact, held) == 0)
        return;
    mpz_t copy;
    mpz_init_set(copy, exact);
    // The exact integer, kept as its decimal digits for the truth to read.
    char* digits = mpz_get_str(nullptr, 10, copy);
    // The stored function has to be copyable and to outlive the caller's integers. Copying an
    // mpz_t would only share its limbs, while a string owns its digits.
    std::string text = digits;
    void (*release)(void*, size_t);
    // mpz_get_str allocated the digits through GMP's current allocator, so they must go back
    // through the matching release function, with their full size: the length and the closing
    // zero.
    mp_get_memory_functions(nullptr, nullptr, &release);
    release(digits, text.size() + 1);
    mpz_clear(copy);
    lines.push_back({name, {held, Type::int_},
                     [text] {
                         mpz_t z;
                         mpz_init_set_str(z, text.c_str(), 10);
                         // The interval is built before z is cleared, as it is made from z's
                         // digits.
                         Interval r = Interval::integer(z);
                         mpz_clear(z);
                         return r;
                     },
                     cause});
}

// Indices inside the model start at 0, the names shown start at 1.
std::string elementName(int row, int column)
{
    return "Matrix, row " + std::to_string(row + 1) + " column " + std::to_string(column + 1);
}

} // namespace

void matrixModel(Dialog& dialog, Lines& lines)
{
    const int choice = dialog.readInt();
    mpz_t exact, term;
    // exact and term are shared by all elements and cleared once at the end, so a return added
    // between would leak them.
    mpz_inits(exact, term, nullptr);
    if (choice == 1 || choice == 2) {
        const int m = dialog.readInt();
        const int n = dialog.readInt();
        if (m <= 20 && n <= 20) {
            // A size of 0 or less gives an empty matrix: nothing more is read and the loops below
            // do not run. The limit above also keeps rows * columns small.
            const int rows = m > 0 ? m : 0, columns = n > 0 ? n : 0;
            // The elements are 32-bit integers, which a double holds exactly, so nothing is lost
            // on the way to GMP.
            std::vector<double> first(static_cast<std::size_t>(rows * columns)), second(first.size());
            for (double& v : first)
                v = dialog.readInt();
            for (double& v : second)
                v = dialog.readInt();
            for (int r = 0; r < rows; ++r) {
                for (int s = 0; s < columns; ++s) {
                    // Elements lie row by row: with 3 columns, row 1 and column 2 (from 0) are at
                    // 1 * 3 + 2 = 5.
                    const std::size_t k = static_cast<std::size_t>(r * columns + s);
                    mpz_set_d(exact, first[k]);
                    mpz_set_d(term, second[k]);
                    if (choice == 1)
                        mpz_add(exact, exact, term);
                    else
                        mpz_sub(exact, exact, term);
                    // The written value is taken for each element, even where addWrapped then adds
                    // no line; skipping one would shift every later element.
                    addWrapped(lines, elementName(r, s), dialog.written('i'), exact,
                               choice == 1 ? "the 32-bit wrap of the sum" : "the 32-bit wrap of the difference");
                }
            }
        }
    } else if (choice == 3) {
        const int m = dialog.readInt();
        const int n = dialog.readInt();
        const int p = dialog.readInt();
        const int q = dialog.readInt();
        // The inner sizes must agree. If both are 0 or less, inner is 0 and each element of the
        // product is the empty sum 0, still matched with a written value.
        if (m <= 5 && n <= 5 && p <= 5 && q <= 5 && n == p) {
            const int rows = m > 0 ? m : 0, inner = n > 0 ? n : 0, columns = q > 0 ? q : 0;
            std::vector<double> a(static_cast<std::size_t>(rows * inner)), b(static_cast<std::size_t>(inner * columns));
            for (double& v : a)
                v = dialog.readInt();
            for (double& v : b)
                v = dialog.readInt();
            for (int i = 0; i < rows; ++i) {
                for (int j = 0; j < columns; ++j) {
                    // The sum is reset for each element, since exact still holds the one before.
                    mpz_set_ui(exact, 0);
                    for (int k = 0; k < inner; ++k) {
                        mpz_set_d(term, a[static_cast<std::size_t>(i * inner + k)]);
                        // The second factor is an int kept as a double, so it fits a long whatever
                        // the platform's width. The sum stays exact: 65536 * 65536 counts as
                        // 4294967296 here, where 32 bits leave 0.
                        mpz_mul_si(term, term, static_cast<long>(b[static_cast<std::size_t>(k * columns + j)]));
                        mpz_add(exact, exact, term);
                    }
                    addWrapped(lines, elementName(i, j), dialog.written('i'), exact,
                               "the 32-bit wraps of the products and their sum");
                }
            }
        }
    }
    mpz_clears(exact, term, nullptr);
}

// --- Prime ---------------------------------------------------------------------
//
// Every number the dialog writes is a prime below the bound or their
// count, exact: no line.

void primeModel(Dialog&, Lines&)
{
}

} // namespace accuracy
