// The report's lines, and why every figure in them is right.
//
// A true value is an interval that holds it (interval.h): every operation
// on the way rounds its lower end down and its upper end up, and MPFR's
// functions are correctly rounded in the direction asked. A figure of the
// line (the true value to six or more digits, the relative error, the ulp
// count) is written only when both ends of the interval give the same
// text; MPFR's conversion to decimal (mpfr_get_str) rounds the exact value
// of an end correctly, so that text is the correct rounding of the true
// value itself. When the ends differ, the true value lies too close to a
// rounding boundary for the precision, and the whole line is worked out
// again at twice the precision, from 128 bits up to 65536; a true value
// exactly on a boundary (a decimal tie such as 0.125 to two digits) can only
// come from an exact interval, and is rounded to even. So no figure is ever
// rounded twice, and none is written that the precision did not decide.
#include "accuracy/line.h"

#include <cstdio>

namespace accuracy {

namespace {

constexpr mpfr_prec_t firstPrecision = 128;
constexpr mpfr_prec_t lastPrecision = 1 << 16;
constexpr int mostDigits = 40;
constexpr int integerDigits = 30;

// A number rounded to some significant digits: 0.DIGITS times 10^exponent.
struct Decimal {
    bool negative = false;
    std::string digits;  // "" for zero
    long exponent = 0;
    bool operator==(const Decimal&) const = default;
};

Decimal rounded(mpfr_srcptr x, int count)
{
    Decimal d;
    if (mpfr_zero_p(x))
        return d;
    mpfr_exp_t e = 0;
    char* s = mpfr_get_str(nullptr, &e, 10, static_cast<size_t>(count), x, MPFR_RNDN);
    d.digits = s;
    mpfr_free_str(s);
    if (!d.digits.empty() && d.digits[0] == '-') {
        d.negative = true;
        d.digits.erase(0, 1);
    }
    d.exponent = static_cast<long>(e);
    return d;
}

std::string exponentText(long x)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "e%c%02ld", x < 0 ? '-' : '+', x < 0 ? -x : x);
    return buffer;
}

// The standard stream's general notation with `count` significant digits:
// exponent form below 1e-4 and from 10^count on, trailing zeros dropped.
std::string general(const Decimal& d, int count)
{
    if (d.digits.empty())
        return "0";
    std::string digits = d.digits;
    const long x = d.exponent - 1;  // the decimal exponent of the first digit
    std::string out = d.negative ? "-" : "";
    auto trimmed = [](std::string s) {
        while (!s.empty() && s.back() == '0')
            s.pop_back();
        return s;
    };
    if (x < -4 || x >= count) {
        const std::string rest = trimmed(digits.substr(1));
        out += digits.substr(0, 1);
        if (!rest.empty())
            out += "." + rest;
        return out + exponentText(x);
    }
    if (x >= 0) {
        const std::string whole = digits.substr(0, static_cast<std::size_t>(x) + 1);
        const std::string rest = trimmed(digits.substr(static_cast<std::size_t>(x) + 1));
        return out + whole + (rest.empty() ? "" : "." + rest);
    }
    return out + "0." + std::string(static_cast<std::size_t>(-x - 1), '0') + trimmed(digits);
}

// The interval's value to `count` digits when both ends give the same.
bool decided(const Interval& t, int count, Decimal& out)
{
    if (t.isZero()) {
        out = Decimal();
        return true;
    }
    if (t.sign() == 2)
        return false;
    out = rounded(t.lo, count);
    return out == rounded(t.hi, count);
}

// A figure to two digits, "6.2e-03" (with its sign first when signed).
bool figure(const Interval& t, bool withSign, std::string& out)
{
    Decimal d;
    if (!decided(t, 2, d) || d.digits.empty())
        return false;
    out = withSign ? (d.negative ? "-" : "+") : (d.negative ? "-" : "");
    out += d.digits.substr(0, 1) + "." + d.digits.substr(1, 1) + exponentText(d.exponent - 1);
    return true;
}

// The held value, exactly, at the working precision.
Interval heldValue(Held held)
{
    return Interval(held.value);
}

bool finite(double v)
{
    return v == v && v - v == 0;
}

// The exponent of the ulp of the type at the true value: the gap between
// neighbouring numbers of the type in the binade of t (the subnormals'
// gap below the normal range, the last binade's above the largest).
bool ulpExponent(const Interval& t, Type type, long& out)
{
    const long precision = type == Type::float_ ? 24 : 53;
    const long smallest = type == Type::float_ ? -149 : -1074;
    const long top = type == Type::float_ ? 128 : 1024;  // 2^top is beyond the largest
    if (t.isZero()) {
        out = smallest;
        return true;
    }
    if (mpfr_get_exp(t.lo) != mpfr_get_exp(t.hi))
        return false;
    // |t| lies in [2^(e-1), 2^e).
    long e = static_cast<long>(mpfr_get_exp(t.lo));
    if (e > top)
        e = top;
    out = e - precision;
    if (out < smallest)
        out = smallest;
    return true;
}

std::string integerText(mpfr_srcptr x)
{
    mpz_t z;
    mpz_init(z);
    mpfr_get_z(z, x, MPFR_RNDN);
    char* s = mpz_get_str(nullptr, 10, z);
    std::string text = s;
    void (*release)(void*, size_t);
    mp_get_memory_functions(nullptr, nullptr, &release);
    release(s, text.size() + 1);
    mpz_clear(z);
    return text;
}

// An exact integer short enough to be written in full.
bool shortInteger(const Interval& t)
{
    if (!t.exact() || !mpfr_integer_p(t.lo))
        return false;
    if (mpfr_zero_p(t.lo))
        return true;
    mpfr_t limit;
    mpfr_init2(limit, 128);
    mpfr_set_ui(limit, 10, MPFR_RNDN);
    mpfr_pow_ui(limit, limit, integerDigits, MPFR_RNDN);
    const bool small = mpfr_cmpabs(t.lo, limit) < 0;
    mpfr_clear(limit);
    return small;
}

const char* typeName(Type type)
{
    return type == Type::float_ ? "a float" : "a double";
}

// The line at the working precision, when every figure of it is decided.
bool attempt(const Line& line, const Interval& t, std::string& out)
{
    const std::string start = "calculator: " + line.name + ": printed " + printed(line.held);
    const std::string end = "; " + line.cause + "\n";
    if (t.status == Status::undecided)
        return false;
    if (!t.ok()) {
        out = start + ", no true value: " + t.reason + end;
        return true;
    }
    if (mpfr_overflow_p()) {
        out = start + ", true value too large for the reference (beyond 2^" +
              std::to_string(static_cast<long>(mpfr_get_emax()) - 1) + ")" + end;
        return true;
    }
    if (mpfr_underflow_p()) {
        out = start + ", true value not 0 but too small for the reference (below 2^" +
              std::to_string(static_cast<long>(mpfr_get_emin()) - 1) + ")" + end;
        return true;
    }
    const bool isFinite = finite(line.held.value);
    const Interval h = heldValue(line.held);
    if (isFinite && t.exact() && mpfr_equal_p(t.lo, h.lo)) {
        Decimal d;
        decided(t, 6, d);
        const std::string text = line.held.type == Type::int_ && shortInteger(t) ? integerText(t.lo) : general(d, 6);
        out = start + ", true " + text + ", no error" + end;
        return true;
    }

    // The true value, to six digits or to as many more as the held value
    // agrees with.
    int count = 6;
    Decimal d;
    if (!decided(t, count, d))
        return false;
    std::string trueText;
    std::string heldText;
    if (line.held.type == Type::int_ && shortInteger(t)) {
        trueText = integerText(t.lo);
    } else {
        if (isFinite && line.held.type != Type::int_) {
            while (count < mostDigits && rounded(h.lo, count) == d) {
                ++count;
                if (!decided(t, count, d))
                    return false;
            }
        }
        trueText = general(d, count);
        if (count > 6)
            heldText = " (held " + general(rounded(h.lo, count), count) + ")";
    }
    if (!isFinite) {
        out = start + ", true " + trueText + end;
        return true;
    }

    const Interval difference = h - t;
    if (difference.sign() == 2)
        return false;
    std::string error;
    std::string size;
    if (t.isZero()) {
        if (!figure(difference, true, error))
            return false;
        error = "absolute error " + error;
    } else {
        if (!figure(difference / t, true, error))
            return false;
        error = "relative error " + error;
    }
    if (line.held.type == Type::int_) {
        if (difference.exact() && shortInteger(difference))
            size = " (off by " + integerText(difference.lo) + ")";
    } else {
        long e = 0;
        if (!ulpExponent(t, line.held.type, e) || !figure(scaled(abs(difference), -e), false, size))
            return false;
        size = " (" + size + " ulp of " + typeName(line.held.type) + ")";
    }
    out = start + heldText + ", true " + trueText + ", " + error + size + end;
    return true;
}

} // namespace

std::string printed(Held held)
{
    if (held.type == Type::int_)
        return std::to_string(static_cast<long long>(held.value));
    if (held.value != held.value)
        return "nan";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6g", held.value);
    return buffer;
}

std::string format(const Line& line)
{
    if (!line.whole.empty())
        return "calculator: " + line.whole + "\n";
    for (mpfr_prec_t p = firstPrecision; p <= lastPrecision; p *= 2) {
        setPrecision(p);
        mpfr_clear_flags();
        const Interval t = line.truth();
        std::string out;
        if (attempt(line, t, out))
            return out;
    }
    return "calculator: " + line.name + ": printed " + printed(line.held) +
           ", true value not decided by the reference; " + line.cause + "\n";
}

std::string sixDigits(const Truth& truth)
{
    for (mpfr_prec_t p = firstPrecision; p <= lastPrecision; p *= 2) {
        setPrecision(p);
        mpfr_clear_flags();
        const Interval t = truth();
        if (t.status == Status::undecided)
            continue;
        if (!t.ok())
            return "no value";
        Decimal d;
        if (decided(t, 6, d))
            return general(d, 6);
    }
    return "not decided";
}

int decidedSign(const Truth& truth)
{
    for (mpfr_prec_t p = firstPrecision; p <= lastPrecision; p *= 2) {
        setPrecision(p);
        mpfr_clear_flags();
        const Interval t = truth();
        if (t.status == Status::undecided)
            continue;
        if (!t.ok())
            return 2;
        if (t.sign() != 2)
            return t.sign();
    }
    return 2;
}

} // namespace accuracy
