// The models of the derivative and integral templates. Their coefficients
// are products and quotients of the numbers read; a line for each one the
// dialog computed whose value is not the exact one (the numbers it only
// echoes, such as m and n, have none).
#include "accuracy/models.h"

namespace accuracy {

namespace {

// The truth of a coefficient, and whether the held value is it exactly.
bool exactlyHeld(const Truth& truth, double held)
{
    // At 4096 bits the product of two 53-bit doubles, at most 106 bits long, is held without
    // rounding, so a product's truth can come out exact. A quotient such as 1/3 has no finite
    // binary expansion and stays inexact at any precision.
    setPrecision(1 << 12);
    const Interval t = truth();
    // The test held == held has to come first: MPFR's comparison returns 0 for a not-a-number too,
    // which would pass for equality.
    return t.exact() && held == held && mpfr_cmp_d(t.lo, held) == 0;
}

// Takes the next written value and adds a line only when that value differs from the truth. The
// type picks both the record type expected in the transcript and the type the line is reported in.
void coefficient(Dialog& dialog, Lines& lines, const std::string& name, Type type, Truth truth, const char* cause)
{
    // Taken before the early return, so that a coefficient held exactly still uses up its value
    // and the next call meets the next one.
    const double held = dialog.written(type == Type::float_ ? 'f' : 'd');
    if (exactlyHeld(truth, held))
        return;
    // The truth is moved only here, after exactlyHeld has called it. The note covers the numbers
    // read up to this point, so a model reads its inputs before it calls this.
    lines.push_back({name, {held, type}, std::move(truth), cause + dialog.readNote()});
}

Interval quotient(double a, double b)
{
    // The comparison also catches -0, so a negated zero numerator, as in quotient(-b, n) with b =
    // 0, still counts as 0 divided by 0.
    if (b == 0)
        return Interval::undefined(a == 0 ? "0 divided by 0 is not a number" : "a division by zero");
    return Interval(a) / Interval(b);
}

constexpr const char* doubleProduct = "the product in double of the numbers read";
constexpr const char* floatProduct = "the product in single precision of the float read";
constexpr const char* floatQuotient = "the quotient in single precision of the floats read";

} // namespace

// Diffn: the parameters are doubles, the polynomial's coefficients floats.
void derivativeModel(Dialog& dialog, Lines& lines)
{
    // A failed read gives 0, which falls to the default case and adds no lines.
    const int choice = dialog.readInt();
    double a = 0, m = 0, b = 0, n = 0;
    switch (choice) {
    case 1:
    case 2:
        a = dialog.readDouble();
        m = dialog.readDouble();
        b = dialog.readDouble();
        n = dialog.readDouble();
        // The calls below keep to the order in which the dialog wrote its values: coefficient,
        // echoed number, coefficient, echoed number. A skip left out would compare the second
        // coefficient with an echo.
        coefficient(dialog, lines, "Diffn, a*m", Type::double_, [a, m] { return Interval(a) * Interval(m); },
                    doubleProduct);
        dialog.skipWritten(1);
        coefficient(dialog, lines, "Diffn, -b*n", Type::double_, [b, n] { return -Interval(b) * Interval(n); },
                    doubleProduct);
        dialog.skipWritten(1);
        break;
    case 3: {
        const int degree = dialog.readInt();
        // Checked before the vector is sized, since a negative degree would turn into a huge size.
        // Degree 0 is let through: its one coefficient is read and the loop from 1 adds nothing.
        if (degree < 0 || degree > 10)
            break;
        std::vector<double> A(static_cast<std::size_t>(degree) + 1);
        for (double& v : A)
            v = dialog.readFloat();
        for (int j = 1; j <= degree; ++j) {
            const double aj = A[static_cast<std::size_t>(j)];
            // Doubling is normally exact and gives no line, but 3 times the float nearest 0.1
            // does: that float is 13421773 / 2^27, and 3 * 13421773 = 40265319 is odd and needs 26
            // bits, where a float has 24.
            coefficient(dialog, lines, "Diffn, " + std::to_string(j) + "*a" + std::to_string(j), Type::float_,
                        [j, aj] { return Interval(static_cast<double>(j)) * Interval(aj); }, floatProduct);
            dialog.skipWritten(1);
        }
        break;
    }
    case 4:
        a = dialog.readDouble();
        n = dialog.readDouble();
        coefficient(dialog, lines, "Diffn, a*n", Type::double_, [a, n] { return Interval(a) * Interval(n); },
                    doubleProduct);
        break;
    case 5:
        a = dialog.readDouble();
        m = dialog.readDouble();
        b = dialog.readDouble();
        n = dialog.readDouble();
        coefficient(dialog, lines, "Diffn, a*m", Type::double_, [a, m] { return Interval(a) * Interval(m); },
                    doubleProduct);
        // No skip comes between these two: here the coefficients are taken one directly after the
        // other.
        coefficient(dialog, lines, "Diffn, b*n", Type::double_, [b, n] { return Interval(b) * Interval(n); },
                    doubleProduct);
        break;
    default:
        break;
    }
}

// Integral: every number a float, every quotient one in single precision.
void integralModel(Dialog& dialog, Lines& lines)
{
    const int choice = dialog.readInt();
    switch (choice) {
    case 1:
    case 2: {
        const double a = dialog.readFloat();
        const double m = dialog.readFloat();
        const double b = dialog.readFloat();
        const double n = dialog.readFloat();
        if (choice == 1) {
            coefficient(dialog, lines, "Integral, a/m", Type::float_, [a, m] { return quotient(a, m); },
                        floatQuotient);
            dialog.skipWritten(1);
            // Negating b is exact, so this is the truth whether the sign is applied before or
            // after the division.
            coefficient(dialog, lines, "Integral, -b/n", Type::float_, [b, n] { return quotient(-b, n); },
                        floatQuotient);
        } else {
            coefficient(dialog, lines, "Integral, -a/m", Type::float_, [a, m] { return quotient(-a, m); },
                        floatQuotient);
            dialog.skipWritten(1);
            coefficient(dialog, lines, "Integral, b/n", Type::float_, [b, n] { return quotient(b, n); },
                        floatQuotient);
        }
        dialog.skipWritten(1);
        break;
    }
    case 5: {
        const int degree = dialog.readInt();
        // Unlike the derivative's polynomial, degree 0 is turned away here as well.
        if (degree <= 0 || degree > 10)
            break;
        std::vector<double> A(static_cast<std::size_t>(degree) + 1);
        for (double& v : A)
            v = dialog.readFloat();
        for (int j = 0; j <= degree; ++j) {
            const double aj = A[static_cast<std::size_t>(j)];
            // The divisor j + 1 runs from 1 to 11, so the undefined branch of quotient is not
            // reached. With j = 2, a coefficient of 3 gives exactly 1 and no line, while 1 gives
            // 1/3, which no float holds, and a line.
            coefficient(dialog, lines, "Integral, a" + std::to_string(j) + "/" + std::to_string(j + 1),
                        Type::float_, [j, aj] { return quotient(aj, j + 1); }, floatQuotient);
            dialog.skipWritten(1);
        }
        break;
    }
    default:
        // 3 and 4 echo the number read; any other choice writes nothing.
        break;
    }
}

} // namespace accuracy
