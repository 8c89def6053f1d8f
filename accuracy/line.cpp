// The report's lines, and why every figure in them is right.
//
// A true value is an interval that holds it (interval.h): every operation
// on the way rounds its lower end down and its upper end up, and MPFR's
// functions are correctly rounded in the direction asked. A figure of the
// line (the true value to six or more digits, the relative error, the ulp
// count) is written only when both ends of the interval give the same
// text. An end's decimal digits are exact (digitsOf: the end as an integer
// times a power of two, scaled by a power of ten in GMP's integers, cut to
// some digits with a note of whatever nonzero was cut), so rounding them
// to fewer is exact, to nearest, ties to even; that text, the same from
// both ends, is then the correct rounding of the true value. When the ends
// differ, the true value lies too close to a rounding boundary for the
// precision, and the whole line is worked out again at twice the precision,
// from 128 bits up to 65536; a true value exactly on a boundary (a decimal
// tie such as 0.125 to two digits) can only come from an exact interval, and
// is rounded to even. So no figure is ever rounded twice, and none is
// written that the precision did not decide.
#include "accuracy/line.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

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

// A number's magnitude cut to `count` significant digits, and whether
// anything other than 0 was cut off: enough to round it correctly to any
// fewer digits. Made once for each end of an interval, then rounded as
// often as the line needs.
struct Digits {
    bool negative = false;
    std::string digits;  // `count` digits, the first not 0; "" for zero
    long exponent = 0;   // |x| = 0.DIGITS... times 10^exponent
    bool sticky = false;
};

// An integer of GMP's that lives as long as the module.
struct Integer {
    Integer() { mpz_init(v); }
    ~Integer() { mpz_clear(v); }
    Integer(const Integer&) = delete;
    Integer& operator=(const Integer&) = delete;
    mpz_t v;
};

// 10^k into z, from a table of those made so far.
void powerOfTen(mpz_t z, unsigned long k)
{
    struct Powers {
        ~Powers()
        {
            for (auto& p : made)
                mpz_clear(p.v);
        }
        struct Power {
            mpz_t v;
        };
        std::vector<Power> made;
    };
    static Powers powers;
    if (k > 2000) {
        mpz_ui_pow_ui(z, 10, k);
        return;
    }
    while (powers.made.size() <= k) {
        Powers::Power p;
        mpz_init(p.v);
        if (powers.made.empty())
            mpz_set_ui(p.v, 1);
        else
            mpz_mul_ui(p.v, powers.made.back().v, 10);
        powers.made.push_back(p);
    }
    mpz_set(z, powers.made[k].v);
}

// The digits by GMP's integers: x = m 2^e exactly, and |x| 10^s cut to an
// integer of `count` digits. (mpfr_get_str costs several times as much, and
// a report of 100 lines makes some 700 conversions.) For an exponent too
// large to scale by, mpfr_get_str toward zero and away from it.
Digits digitsOf(mpfr_srcptr x, int count)
{
    Digits d;
    if (mpfr_zero_p(x))
        return d;
    d.negative = mpfr_sgn(x) < 0;
    // Integers kept from call to call: a report makes hundreds of these.
    static Integer mValue, qValue, scaleValue;
    mpz_ptr m = mValue.v, q = qValue.v, scale = scaleValue.v;
    const long e = static_cast<long>(mpfr_get_z_2exp(m, x));
    mpz_abs(m, m);
    const long bits = static_cast<long>(mpz_sizeinbase(m, 2));
    if (e + bits > 4096 || e + bits < -4096) {
        mpfr_exp_t at = 0, other = 0;
        char* toward = mpfr_get_str(nullptr, &at, 10, static_cast<size_t>(count), x, MPFR_RNDZ);
        char* away = mpfr_get_str(nullptr, &other, 10, static_cast<size_t>(count), x, MPFR_RNDA);
        d.digits = toward[0] == '-' ? toward + 1 : toward;
        d.sticky = std::string(toward) != away || at != other;
        d.exponent = static_cast<long>(at);
        mpfr_free_str(toward);
        mpfr_free_str(away);
        return d;
    }
    // |x| = f 2^(e + bits) with f in [1/2, 1): log2 |x| is about
    // e + bits - 2 (1 - f), within 0.09, so its decimal exponent is this or
    // one off, put right below.
    long exponent;
    {
        long k = 0;
        const double f = mpfr_get_d_2exp(&k, x, MPFR_RNDZ);
        const double magnitude2 = static_cast<double>(k) - 2 * (1 - (f < 0 ? -f : f));
        const double guess = magnitude2 * 0.30102999566398120;
        exponent = static_cast<long>(guess);
        if (static_cast<double>(exponent) > guess)
            --exponent;
    }
    char buffer[96];
    for (;;) {
        // q = floor(m 2^e 10^(count - 1 - exponent)).
        const long s = count - 1 - exponent;
        powerOfTen(scale, static_cast<unsigned long>(s < 0 ? -s : s));
        if (s >= 0)
            mpz_mul(q, m, scale);
        else
            mpz_set(q, m);
        if (e >= 0)
            mpz_mul_2exp(q, q, static_cast<mp_bitcnt_t>(e));
        // What is cut off below: by 2^-e, then by 10^-s.
        bool cut = false;
        if (e < 0) {
            cut = mpz_scan1(q, 0) < static_cast<mp_bitcnt_t>(-e);
            mpz_fdiv_q_2exp(q, q, static_cast<mp_bitcnt_t>(-e));
        }
        if (s < 0) {
            cut = cut || !mpz_divisible_p(q, scale);
            mpz_fdiv_q(q, q, scale);
        }
        const std::size_t length = mpz_sizeinbase(q, 10);
        if (length <= sizeof buffer - 2) {
            // Up to 19 digits in 64 bits, from two halves (a long may be 32).
            if (mpz_sizeinbase(q, 2) <= 64) {
                const std::uint64_t low = mpz_get_ui(q) & 0xFFFFFFFFu;
                mpz_fdiv_q_2exp(scale, q, 32);
                const std::uint64_t v = static_cast<std::uint64_t>(mpz_get_ui(scale)) << 32 | low;
                *std::to_chars(buffer, buffer + sizeof buffer - 1, v).ptr = '\0';
            } else {
                mpz_get_str(buffer, 10, q);
            }
            const long got = static_cast<long>(std::strlen(buffer));
            if (got == count) {
                d.digits = buffer;
                d.sticky = cut;
                d.exponent = exponent + 1;
                break;
            }
            exponent += got > count ? 1 : -1;
        } else {
            ++exponent;
        }
    }
    return d;
}

// The magnitude rounded to `count` digits (fewer than it holds), to
// nearest, ties to even: a tie only when nothing follows the 5.
Decimal rounded(const Digits& x, int count)
{
    Decimal d;
    if (x.digits.empty())
        return d;
    d.negative = x.negative;
    d.exponent = x.exponent;
    const std::size_t n = static_cast<std::size_t>(count);
    std::string kept = x.digits.substr(0, n);
    const char next = x.digits[n];
    bool up = next > '5';
    if (next == '5') {
        const bool more = x.sticky || x.digits.find_first_not_of('0', n + 1) != std::string::npos;
        up = more || (kept.back() - '0') % 2 == 1;
    }
    if (up) {
        std::size_t i = n;
        while (i > 0 && kept[i - 1] == '9')
            kept[--i] = '0';
        if (i == 0) {
            kept.insert(kept.begin(), '1');
            kept.pop_back();
            ++d.exponent;
        } else {
            ++kept[i - 1];
        }
    }
    d.digits = kept;
    return d;
}

// An interval's two ends as digits: one conversion each.
struct Ends {
    Digits low, high;
    bool zero = false;    // exactly 0
    bool mixed = false;   // holds 0 and others
};

Ends endsOf(const Interval& t, int count)
{
    Ends ends;
    if (t.isZero()) {
        ends.zero = true;
        return ends;
    }
    if (t.sign() == 2) {
        ends.mixed = true;
        return ends;
    }
    ends.low = digitsOf(t.lo, count);
    ends.high = t.exact() ? ends.low : digitsOf(t.hi, count);
    return ends;
}

std::string exponentText(long x)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "e%c%02ld", x < 0 ? '-' : '+', x < 0 ? -x : x);
    return buffer;
}

// The standard stream's general notation with `count` significant digits:
// exponent form below 1e-4 and from 10^count on, trailing zeros dropped
// (kept when `all`, so that every digit compared is shown).
std::string general(const Decimal& d, int count, bool all = false)
{
    if (d.digits.empty())
        return "0";
    std::string digits = d.digits;
    const long x = d.exponent - 1;  // the decimal exponent of the first digit
    std::string out = d.negative ? "-" : "";
    auto trimmed = [all](std::string s) {
        while (!all && !s.empty() && s.back() == '0')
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

// The value to `count` digits when both ends give the same.
bool decided(const Ends& t, int count, Decimal& out)
{
    if (t.zero) {
        out = Decimal();
        return true;
    }
    if (t.mixed)
        return false;
    out = rounded(t.low, count);
    return out == rounded(t.high, count);
}

// A figure to two digits, "6.2e-03" (with its sign first when signed).
bool figure(const Interval& t, bool withSign, std::string& out)
{
    Decimal d;
    if (!t.ok() || !decided(endsOf(t, 3), 2, d) || d.digits.empty())
        return false;
    out.clear();
    if (d.negative || withSign)
        out += d.negative ? '-' : '+';
    out += d.digits[0];
    out += '.';
    if (d.digits.size() > 1)
        out += d.digits[1];
    out += exponentText(d.exponent - 1);
    return true;
}

// (h - t) / t = h / t - 1 for an exact h and t of one sign: h / t is
// monotone in t, so its ends are at t's ends, four divisions.
Interval relative(const Interval& h, const Interval& t)
{
    mpfr_t q;
    mpfr_init2(q, precision());
    Interval r;
    bool first = true;
    for (mpfr_srcptr end : {t.lo, t.hi}) {
        mpfr_div(q, h.lo, end, MPFR_RNDD);
        if (first || mpfr_less_p(q, r.lo))
            mpfr_set(r.lo, q, MPFR_RNDD);
        mpfr_div(q, h.lo, end, MPFR_RNDU);
        if (first || mpfr_greater_p(q, r.hi))
            mpfr_set(r.hi, q, MPFR_RNDU);
        first = false;
    }
    mpfr_sub_ui(r.lo, r.lo, 1, MPFR_RNDD);
    mpfr_sub_ui(r.hi, r.hi, 1, MPFR_RNDU);
    mpfr_clear(q);
    return r;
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
    const bool isFinite = finite(line.held.value);
    const Interval h = heldValue(line.held);
    // Digits enough for most lines first, all of them when the held value
    // agrees with the true one that far.
    int digits = 19;
    Digits heldDigits = isFinite && line.held.type != Type::int_ ? digitsOf(h.lo, digits) : Digits();
    const std::string start = "calculator: " + line.name + ": printed " +
                              (heldDigits.digits.empty() ? printed(line.held) : general(rounded(heldDigits, 6), 6));
    const std::string end = "; " + line.cause + "\n";
    if (t.status == Status::undecided)
        return false;
    if (!t.ok()) {
        out = start + ", no true value: " + t.reason + end;
        return true;
    }
    if (mpfr_overflow_p()) {
        out = start + ", true value too large for the reference (2^" +
              std::to_string(static_cast<long>(mpfr_get_emax())) + " or more)" + end;
        return true;
    }
    if (mpfr_underflow_p()) {
        out = start + ", true value not 0 but too small for the reference (below 2^" +
              std::to_string(static_cast<long>(mpfr_get_emin()) - 1) + ")" + end;
        return true;
    }
    Ends ends = endsOf(t, digits);
    if (isFinite && t.exact() && mpfr_equal_p(t.lo, h.lo)) {
        Decimal d;
        decided(ends, 6, d);
        const std::string text = line.held.type == Type::int_ && shortInteger(t) ? integerText(t.lo) : general(d, 6);
        out = start + ", true " + text + ", no error" + end;
        return true;
    }

    // The true value, to six digits or to as many more as the held value
    // agrees with.
    int count = 6;
    Decimal d;
    if (!decided(ends, count, d))
        return false;
    std::string trueText;
    std::string heldText;
    if (line.held.type == Type::int_ && shortInteger(t)) {
        trueText = integerText(t.lo);
    } else {
        if (isFinite && line.held.type != Type::int_) {
            while (count < mostDigits && rounded(heldDigits, count) == d) {
                ++count;
                if (count == digits) {
                    digits = mostDigits + 1;
                    ends = endsOf(t, digits);
                    heldDigits = digitsOf(h.lo, digits);
                }
                if (!decided(ends, count, d))
                    return false;
            }
        }
        // Beyond six digits every digit is shown, zeros too, for both.
        trueText = general(d, count, count > 6);
        if (count > 6)
            heldText = " (held " + general(rounded(heldDigits, count), count, true) + ")";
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
        if (!figure(relative(h, t), true, error))
            return false;
        error = "relative error " + error;
    }
    if (line.held.type == Type::int_) {
        if (difference.exact() && shortInteger(difference))
            size = " (off by " + integerText(difference.lo) + ")";
    } else if (!t.isZero()) {
        // (At a true value of 0 the gap is the least subnormal, and a count
        // of those says nothing.)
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
    const double v = held.value;
    if (held.type == Type::int_)
        return std::to_string(static_cast<long long>(v));
    if (v != v)
        return "nan";
    if (v - v != 0)
        return v < 0 ? "-inf" : "inf";
    if (v == 0)
        return 1 / v < 0 ? "-0" : "0";
    // The standard stream's six digits, from the exact value's.
    mpfr_t x;
    mpfr_init2(x, 64);
    mpfr_set_d(x, v, MPFR_RNDN);
    const std::string text = general(rounded(digitsOf(x, 7), 6), 6);
    mpfr_clear(x);
    return text;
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
        if (decided(endsOf(t, 7), 6, d))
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
