// The models of the quadratic, cubic and linear equations and of the
// triangle's properties.
#include "accuracy/linear_system.h"
#include "accuracy/models.h"

#include <memory>

namespace accuracy {

namespace {

bool finite(double v)
{
    return v == v && v - v == 0;
}

// --- Quad Eqn ------------------------------------------------------------------
//
// The roots of a x^2 + b x + c = 0 as read: (-b + sqrt(D)) / 2a and
// (-b - sqrt(D)) / 2a with D = b^2 - 4ac, in the dialog's order; none
// when D is negative. a = 0 leaves the root -c / b of b x + c = 0.

Interval discriminant(double a, double b, double c)
{
    return sqr(Interval(b)) - Interval(4.0) * Interval(a) * Interval(c);
}

Interval root(double a, double b, double c, bool plus)
{
    const Interval d = discriminant(a, b, c);
    if (d.sign() == -1)
        return Interval::notReal("the roots are complex, since b^2 - 4ac is negative");
    const Interval s = sqrt(d);
    const Interval top = plus ? -Interval(b) + s : -Interval(b) - s;
    return top / scaled(Interval(a), 1);
}

} // namespace

void quadraticModel(Dialog& dialog, Lines& lines)
{
    const double a = dialog.readDouble();
    const double b = dialog.readDouble();
    const double c = dialog.readDouble();
    if (a == 0) {
        // "Bad input" for b = 0 as well; otherwise the one root.
        if (b == 0)
            return;
        const double r = dialog.written('d');
        lines.push_back({"Quad Eqn, the root", {r, Type::double_},
                         [b, c] {
                             return -Interval(c) / Interval(b);
                         },
                         "-c/b in double: with a = 0 the equation is b x + c = 0" + dialog.readNote()});
        return;
    }
    const double g = dialog.written('d');
    const double h = dialog.written('d');
    std::string cause = "the quadratic formula in double, the square root of b^2 - 4ac by the logarithm's and "
                        "the exponential's series";
    // Whether the dialog took the roots for real or complex: a negative
    // discriminant of its own makes both not-a-number.
    const bool dialogReal = g == g || h == h;
    const int kind = decidedSign([a, b, c] { return discriminant(a, b, c); });
    if (kind == -1 && dialogReal)
        cause += "; b^2 - 4ac in double came out 0 or above, though it is below 0: the wrong kind of roots, "
                 "real for complex";
    else if ((kind == 0 || kind == 1) && !dialogReal)
        cause += "; b^2 - 4ac in double came out below 0 or not a number, though it is not: the wrong kind of "
                 "roots, complex for real";
    else if (kind == 0 && g != h)
        cause += "; the one double root is written as two";
    else if (kind == 1 && g == h)
        cause += "; two roots are written as one double root";
    const bool small = 4 * (a < 0 ? -a : a) * (c < 0 ? -c : c) < 0.02 * b * b;
    const std::string cancel = "; -b and the square root nearly cancel, which multiplies the square root's error";
    lines.push_back({"Quad Eqn, first root", {g, Type::double_}, [a, b, c] { return root(a, b, c, true); },
                     cause + (small && b > 0 && kind == 1 ? cancel : "") + dialog.readNote()});
    lines.push_back({"Quad Eqn, second root", {h, Type::double_}, [a, b, c] { return root(a, b, c, false); },
                     cause + (small && b < 0 && kind == 1 ? cancel : "") + dialog.readNote()});
}

// --- Cubic Eqn -----------------------------------------------------------------
//
// The kind of roots of a x^3 + b x^2 + c x + d = 0 as read (a, b, c the
// doubles read, d the int): by the sign of the discriminant for a cubic,
// and for a polynomial of lower degree (a = 0) by its own rule. The dialog
// writes a sentence, not a number: the line says which kind that is and
// which kind is true.

namespace {

enum class Kind { distinct, multiple, complex, none, every };

Interval cubicDiscriminant(double a, double b, double c, double d)
{
    const Interval A(a), B(b), C(c), D(d);
    return Interval(18.0) * A * B * C * D - Interval(4.0) * B * B * B * D + B * B * C * C -
           Interval(4.0) * A * C * C * C - Interval(27.0) * A * A * D * D;
}

Kind kindOf(int sign)
{
    return sign > 0 ? Kind::distinct : sign == 0 ? Kind::multiple : Kind::complex;
}

struct Classified {
    Kind kind;
    std::string words;
};

// The polynomial's kind of roots, sign of the discriminant given for a
// cubic.
Classified classify(double a, double b, double c, double d)
{
    if (a != 0) {
        const int s = decidedSign([a, b, c, d] { return cubicDiscriminant(a, b, c, d); });
        const Kind k = kindOf(s);
        const char* words = k == Kind::distinct   ? "3 distinct real roots"
                            : k == Kind::multiple ? "multiple roots, all real"
                                                  : "1 real root and 2 complex conjugate ones";
        return {k, std::string(words) + " (the discriminant is " +
                       sixDigits([a, b, c, d] { return cubicDiscriminant(a, b, c, d); }) + ")"};
    }
    if (b != 0) {
        const int s = decidedSign([b, c, d] { return sqr(Interval(c)) - Interval(4.0) * Interval(b) * Interval(d); });
        const Kind k = kindOf(s);
        const char* words = k == Kind::distinct   ? "2 distinct real roots"
                            : k == Kind::multiple ? "a double real root"
                                                  : "2 complex conjugate roots";
        return {k, std::string(words) + " (with a = 0 the polynomial has degree 2)"};
    }
    if (c != 0)
        return {Kind::distinct, "1 real root (with a = b = 0 the polynomial has degree 1)"};
    if (d != 0)
        return {Kind::none, "no root (the polynomial is a constant other than 0)"};
    return {Kind::every, "every number is a root (the polynomial is 0)"};
}

constexpr const char* messages[] = {"Eqn has 3 distinct real roots", "Eqn has multiple roots and all are real",
                                    "1 real root, 2 non real complex conjugate roots"};

} // namespace

void cubicModel(Dialog& dialog, Lines& lines)
{
    const double a = dialog.readDouble();
    const double b = dialog.readDouble();
    const double c = dialog.readDouble();
    const double d = dialog.readInt();
    // The sentence the dialog wrote: the last of its three.
    int said = -1;
    std::size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        const std::size_t found = dialog.text().rfind(messages[i]);
        if (found != std::string::npos && (said < 0 || found > at)) {
            said = i;
            at = found;
        }
    }
    if (said < 0)
        return;
    const Kind printed = said == 0 ? Kind::distinct : said == 1 ? Kind::multiple : Kind::complex;
    const Classified truth = classify(a, b, c, d);
    std::string line = std::string("Cubic Eqn: printed \"") + messages[said] + "\", true: " + truth.words;
    std::string cause = "the discriminant 18abcd - 4b^3d + b^2c^2 - 4ac^3 - 27a^2d^2 of the coefficients as "
                        "floats, in double, rounded to a float";
    if (printed != truth.kind) {
        line += ": the wrong kind of roots";
        const double fa = toFloat(a), fb = toFloat(b), fc = toFloat(c), fd = toFloat(d);
        const int floats = decidedSign([fa, fb, fc, fd] { return cubicDiscriminant(fa, fb, fc, fd); });
        const int said_sign = printed == Kind::distinct ? 1 : printed == Kind::multiple ? 0 : -1;
        if (a != 0 && kindOf(floats) != truth.kind)
            cause += "; rounding the coefficients to floats already changes the kind";
        else if (floats != said_sign && said_sign == 0)
            cause += "; the discriminant, rounded to a float, is 0";
        else if (floats != said_sign)
            cause += "; the discriminant's terms in double cancel, and their rounding errors take its sign";
        else if (a == 0)
            cause += "; the sentences are for a cubic, and a is 0";
    }
    lines.push_back({"", {0, Type::double_}, nullptr, "", line + "; " + cause + dialog.readNote()});
}

// --- Triangle Prop -------------------------------------------------------------
//
// The ten properties of the triangle of the vertices as read, from its
// geometry: the sides' lengths, the centroid, the incentre, the
// orthocentre and circumcentre (from the perpendicular bisectors, not the
// dialog's tangents), the area (from the cross product, not Heron's
// formula), the inradius, the circumradius, the medians (from the
// vertices to the midpoints) and the angles (from the cross and dot
// products). A degenerate triangle has none of those that it lacks.

namespace {

struct Vertices {
    double x1, y1, x2, y2, x3, y3;
};

struct Triangle {
    Interval x1, y1, x2, y2, x3, y3;
    explicit Triangle(const Vertices& v) : x1(v.x1), y1(v.y1), x2(v.x2), y2(v.y2), x3(v.x3), y3(v.y3) {}

    Interval a() const { return hypot(x3 - x2, y3 - y2); }
    Interval b() const { return hypot(x1 - x3, y1 - y3); }
    Interval c() const { return hypot(x1 - x2, y1 - y2); }
    // Twice the signed area.
    Interval cross() const { return (x2 - x1) * (y3 - y1) - (x3 - x1) * (y2 - y1); }
    Interval area() const { return scaled(abs(cross()), -1); }
    Interval perimeter() const { return a() + b() + c(); }

    Interval incentre(bool y) const
    {
        const Interval sum = perimeter();
        if (sum.isZero())
            return Interval::undefined("the three vertices coincide");
        return (a() * (y ? y1 : x1) + b() * (y ? y2 : x2) + c() * (y ? y3 : x3)) / sum;
    }

    Interval circumcentre(bool y) const
    {
        const Interval d = scaled(cross(), 1);
        if (d.isZero())
            return Interval::undefined("the vertices lie on one line, so no circle passes through them");
        const Interval p1 = sqr(x1) + sqr(y1), p2 = sqr(x2) + sqr(y2), p3 = sqr(x3) + sqr(y3);
        if (!y)
            return (p1 * (y2 - y3) + p2 * (y3 - y1) + p3 * (y1 - y2)) / d;
        return (p1 * (x3 - x2) + p2 * (x1 - x3) + p3 * (x2 - x1)) / d;
    }

    // H = P1 + P2 + P3 - 2 U, U the circumcentre.
    Interval orthocentre(bool y) const
    {
        if (cross().isZero())
            return Interval::undefined("the vertices lie on one line, so the altitudes do not meet");
        return (y ? y1 + y2 + y3 : x1 + x2 + x3) - scaled(circumcentre(y), 1);
    }

    Interval inradius() const
    {
        const Interval s = scaled(perimeter(), -1);
        if (s.isZero())
            return Interval::undefined("the three vertices coincide");
        return area() / s;
    }

    Interval circumradius() const
    {
        const Interval k = area();
        if (k.isZero())
            return Interval::undefined("the vertices lie on one line, so no circle passes through them");
        return a() * b() * c() / scaled(k, 2);
    }

    Interval median(int from) const
    {
        const Interval& px = from == 1 ? x1 : from == 2 ? x2 : x3;
        const Interval& py = from == 1 ? y1 : from == 2 ? y2 : y3;
        const Interval mx = scaled(from == 1 ? x2 + x3 : from == 2 ? x1 + x3 : x1 + x2, -1);
        const Interval my = scaled(from == 1 ? y2 + y3 : from == 2 ? y1 + y3 : y1 + y2, -1);
        return hypot(px - mx, py - my);
    }

    Interval angleAt(int at) const
    {
        const Interval& px = at == 1 ? x1 : at == 2 ? x2 : x3;
        const Interval& py = at == 1 ? y1 : at == 2 ? y2 : y3;
        const Interval& qx = at == 1 ? x2 : at == 2 ? x3 : x1;
        const Interval& qy = at == 1 ? y2 : at == 2 ? y3 : y1;
        const Interval& rx = at == 1 ? x3 : at == 2 ? x1 : x2;
        const Interval& ry = at == 1 ? y3 : at == 2 ? y1 : y2;
        const Interval ux = qx - px, uy = qy - py, vx = rx - px, vy = ry - py;
        if ((ux.isZero() && uy.isZero()) || (vx.isZero() && vy.isZero()))
            return Interval::undefined("two vertices coincide, so the angle there is not defined");
        return angle(abs(ux * vy - uy * vx), ux * vx + uy * vy);
    }
};

struct Property {
    const char* name;
    Interval (*truth)(const Triangle& t);
    const char* cause;
};

constexpr const char* sideCause = "the square root by the logarithm's and the exponential's series, stored as a float";
constexpr const char* orthocentreCause =
    "the mean of the vertices weighted by the tangents of the angles (the arccosine's series, and the sine "
    "over a float cosine), stored as a float";

const Property properties[] = {
    {"side a (P2P3)", [](const Triangle& t) { return t.a(); }, sideCause},
    {"side b (P3P1)", [](const Triangle& t) { return t.b(); }, sideCause},
    {"side c (P1P2)", [](const Triangle& t) { return t.c(); }, sideCause},
    {"centroid x", [](const Triangle& t) { return (t.x1 + t.x2 + t.x3) / Interval(3.0); },
     "the mean in double, stored as a float"},
    {"centroid y", [](const Triangle& t) { return (t.y1 + t.y2 + t.y3) / Interval(3.0); },
     "the mean in double, stored as a float"},
    {"incentre x", [](const Triangle& t) { return t.incentre(false); },
     "the vertices weighted by the float sides, stored as a float"},
    {"incentre y", [](const Triangle& t) { return t.incentre(true); },
     "the vertices weighted by the float sides, stored as a float"},
    {"orthocentre x", [](const Triangle& t) { return t.orthocentre(false); }, orthocentreCause},
    {"orthocentre y", [](const Triangle& t) { return t.orthocentre(true); }, orthocentreCause},
    {"circumcentre x", [](const Triangle& t) { return t.circumcentre(false); },
     "(3 times the centroid less the orthocentre)/2 from the float centroid and orthocentre"},
    {"circumcentre y", [](const Triangle& t) { return t.circumcentre(true); },
     "(3 times the centroid less the orthocentre)/2 from the float centroid and orthocentre"},
    {"area", [](const Triangle& t) { return t.area(); },
     "Heron's formula from the float sides and semi-perimeter, its square root by the series, stored as a float"},
    {"inradius", [](const Triangle& t) { return t.inradius(); },
     "the float area over the float semi-perimeter, stored as a float"},
    {"circumradius", [](const Triangle& t) { return t.circumradius(); },
     "abc/(4 times the area) from the floats, stored as a float"},
    {"median from P1", [](const Triangle& t) { return t.median(1); },
     "the square root of b^2/2 + c^2/2 - a^2/4 from the float sides by the series, stored as a float"},
    {"median from P2", [](const Triangle& t) { return t.median(2); },
     "the square root of a^2/2 + c^2/2 - b^2/4 from the float sides by the series, stored as a float"},
    {"median from P3", [](const Triangle& t) { return t.median(3); },
     "the square root of b^2/2 + a^2/2 - c^2/4 from the float sides by the series, stored as a float"},
    {"angle at P1", [](const Triangle& t) { return t.angleAt(1); },
     "the arccosine's series of (b^2 + c^2 - a^2)/(2bc) from the float sides, stored as a float"},
    {"angle at P2", [](const Triangle& t) { return t.angleAt(2); },
     "the arccosine's series of (a^2 + c^2 - b^2)/(2ac) from the float sides, stored as a float"},
    {"angle at P3", [](const Triangle& t) { return t.angleAt(3); },
     "the arccosine's series of (b^2 + a^2 - c^2)/(2ab) from the float sides, stored as a float"},
};

// The properties each choice writes, as indices into properties.
struct Choice {
    int first;
    int count;
};
constexpr Choice choices[] = {{0, 3}, {3, 2}, {5, 2}, {7, 2}, {9, 2}, {11, 1}, {12, 1}, {13, 1}, {14, 3}, {17, 3}};

} // namespace

void triangleModel(Dialog& dialog, Lines& lines)
{
    Vertices v{};
    v.x1 = dialog.readDouble();
    v.y1 = dialog.readDouble();
    v.x2 = dialog.readDouble();
    v.y2 = dialog.readDouble();
    v.x3 = dialog.readDouble();
    v.y3 = dialog.readDouble();
    const int choice = dialog.readInt();
    if (choice < 1 || choice > 10)
        return;
    // A right angle, exactly 90 as a float, makes the tangent write "0"
    // after the menu: the orthocentre is then that vertex.
    const std::string& text = dialog.text();
    const std::size_t menu = text.find("10.angles");
    const bool right = menu != std::string::npos && text.compare(menu + 9, 1, "0") == 0;
    for (int i = choices[choice - 1].first, n = 0; n < choices[choice - 1].count; ++i, ++n) {
        const Property& p = properties[i];
        const double held = dialog.written('f');
        std::string cause = p.cause;
        if ((i == 7 || i == 8) && right)
            cause = "the right-angled vertex, found by an angle of exactly 90 as a float";
        lines.push_back({p.name, {held, Type::float_}, [&p, v] { return p.truth(Triangle(v)); },
                         cause + dialog.readNote()});
    }
}

// --- Linear Eqn ----------------------------------------------------------------
//
// The exact solution of the system as read (linear_system.h), one line
// for each X[i]. The reduced system the dialog writes first is its
// elimination's working, not a quantity of the system: it has no lines.

void linearModel(Dialog& dialog, Lines& lines)
{
    const int n = dialog.readInt();
    if (n > 100 || n <= 0)
        return;
    const std::size_t N = static_cast<std::size_t>(n);
    std::vector<double> a(N * N), b(N);
    dialog.read('f', a);
    dialog.read('f', b);
    // The reduced system: a row with an infinity or a not-a-number shows
    // where a zero pivot was met.
    std::vector<double> reduced(N * (N + 1));
    dialog.written('f', reduced);
    int zeroPivot = -1;
    for (std::size_t k = 0; k < reduced.size() && zeroPivot < 0; ++k)
        if (!finite(reduced[k]))
            zeroPivot = static_cast<int>(k / (N + 1));
    std::string cause = "Gaussian elimination without pivoting and back substitution, every value stored as a float";
    if (zeroPivot >= 0)
        cause += "; a zero pivot in row " + std::to_string(zeroPivot) +
                 " (no rows are exchanged), whose infinities and not-a-numbers spread";
    cause += dialog.readNote();
    auto system = std::make_shared<LinearSystem>(n, std::move(a), std::move(b));
    for (int i = 0; i < n; ++i) {
        dialog.written('i');
        const double x = dialog.written('f');
        lines.push_back({"X[" + std::to_string(i) + "]", {x, Type::float_},
                         [system, i] { return system->component(i); }, cause});
    }
}

} // namespace accuracy
