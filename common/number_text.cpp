#include "common/number_text.h"

#include "common/byte_order.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace numbertext {

namespace {

using u64 = std::uint64_t;

// ---------------------------------------------------------------------------
// Writing.
//
// std::to_chars(general, 6) gives the stream's bytes, but a dialog that
// writes a table spends much of its time there: for the quotients Linear
// Eqn writes, the writer below takes a fraction of std::to_chars's time a
// number, and snprintf("%.6g") several times std::to_chars's, enough to
// show in a whole run of Linear Eqn at 100 equations (10,200 numbers
// written) against a trivial run. bench/choices.md has the figures and the
// commands that make them. So the values a dialog meets, normal
// doubles from 2^-56 (about 1.4e-17) up to below 2^63, are rounded here,
// exactly and ties to even as printf rounds, and zeros written here too;
// everything else, subnormals and infinities included, is left to
// std::to_chars or snprintf.

constexpr u64 tenTo[] = {
    1ull,
    10ull,
    100ull,
    1000ull,
    10000ull,
    100000ull,
    1000000ull,
    10000000ull,
    100000000ull,
    1000000000ull,
    10000000000ull,
    100000000000ull,
    1000000000000ull,
    10000000000000ull,
    100000000000000ull,
    1000000000000000ull,
    10000000000000000ull,
    100000000000000000ull,
    1000000000000000000ull,
    10000000000000000000ull,
};

// The largest significand whose product with 10^p fits 64 bits.
constexpr auto fitsWithPower = [] {
    std::array<u64, 20> largest{};
    for (int p = 0; p < 20; ++p)
        largest[p] = ~u64(0) / tenTo[p];
    return largest;
}();

// 5^p for p up to 27, the largest below 2^64.
constexpr auto fiveTo = [] {
    std::array<u64, 28> powers{};
    powers[0] = 1;
    for (int p = 1; p < 28; ++p)
        powers[p] = powers[p - 1] * 5;
    return powers;
}();

// What the rounding down dropped, against one half of the last place.
enum class Rest { none, below, half, above };

template <typename T>
Rest compareHalf(T remainder, T divisor)
{
    if (remainder == 0)
        return Rest::none;
    const T twice = remainder << 1;
    if (twice < divisor)
        return Rest::below;
    return twice == divisor ? Rest::half : Rest::above;
}

struct Scaled {
    u64 n;      // the value over 10^q, rounded down
    Rest rest;
};

// What was dropped below the last place kept, from its first bit (worth
// one half of that place) and whether any bit after it is set.
Rest restOf(bool halfBit, bool lower)
{
    if (halfBit)
        return lower ? Rest::above : Rest::half;
    return lower ? Rest::below : Rest::none;
}

// The 128-bit product of two 64-bit numbers, in two halves, from four
// products of 32-bit halves: the same on every processor, and only taken
// for the few values whose scaling does not fit 64 bits.
struct Wide {
    u64 high;
    u64 low;
};

Wide multiply(u64 a, u64 b)
{
    const u64 lowMask = 0xFFFFFFFF;
    const u64 a0 = a & lowMask, a1 = a >> 32;
    const u64 b0 = b & lowMask, b1 = b >> 32;
    const u64 p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    // Below 3 * 2^32: the sum cannot overflow.
    const u64 middle = (p00 >> 32) + (p01 & lowMask) + (p10 & lowMask);
    return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), middle << 32 | (p00 & lowMask)};
}

// m * 2^e over 10^q, exactly, for values from 2^-56 up to below 2^63
// (m a 53-bit significand with its leading bit set, e its exponent). The
// quotient n is at least 10^5 and below 10^7.
//
// Below 1 (q <= 0): m * 2^e * 10^p for p = -q <= 22, which is m * 5^p
// over 2^s for s = -(e + p) (positive, since m * 5^p alone is above
// 10^7). 5^p is below 2^52, so the product is below 2^105 and is taken in
// two 64-bit halves; n and the rest come from its bits at s and below.
// From 1 up (q > 0, up to 13): with e >= 0, m * 2^e fits 64 bits; with e
// < 0 the divisor 10^q * 2^-e is at most m / n, so it and the remainder
// fit 64 bits too, and twice the remainder as well (m is below 2^53).
Scaled scaleDown(u64 m, int e, int q)
{
    if (q <= 0) {
        // The same in 64 bits where the product fits them: most values a
        // dialog writes, once the significand has lost its trailing zeros
        // (a widened float has 29). The quotient n is at least 10^5, so
        // the shift stays below 48 and twice the remainder fits.
        const int zeros = std::countr_zero(m);
        const u64 odd = m >> zeros;
        const int p = -q;
        if (p < 20 && odd <= fitsWithPower[p]) {
            const u64 b = odd * tenTo[p];
            const int exponent = e + zeros;
            if (exponent >= 0)
                return {b << exponent, Rest::none};
            const int s = -exponent;
            return {b >> s, compareHalf(b & ((u64(1) << s) - 1), u64(1) << s)};
        }
        // The product over 2^(s - 1), whose last bit is the half, and
        // whether any bit below that is set. s - 1 lies between 28 and 88:
        // the product is at least 2^52 and below 2^105, the quotient at
        // least 2^16 and below 2^24.
        const Wide b = multiply(m, fiveTo[p]);
        const int r = -(e + p) - 1;
        u64 twice;
        bool lower;
        if (r < 64) {
            twice = b.high << (64 - r) | b.low >> r;
            lower = (b.low & ((u64(1) << r) - 1)) != 0;
        } else {
            twice = b.high >> (r - 64);
            lower = b.low != 0 || (b.high & ((u64(1) << (r - 64)) - 1)) != 0;
        }
        return {twice >> 1, restOf((twice & 1) != 0, lower)};
    }
    if (e >= 0) {
        const u64 a = m << e;
        const u64 n = a / tenTo[q];
        return {n, compareHalf(a - n * tenTo[q], tenTo[q])};
    }
    const int s = -e;
    const u64 n = (m >> s) / tenTo[q];
    const u64 divisor = tenTo[q] << s;
    return {n, compareHalf(m - n * divisor, divisor)};
}

// One more decimal place dropped from a Scaled value: its last digit and
// what lay beyond it decide the rest against the new last place.
Scaled dropDigit(Scaled s)
{
    const u64 digit = s.n % 10;
    Rest rest = Rest::below;
    if (digit > 5 || (digit == 5 && s.rest != Rest::none))
        rest = Rest::above;
    else if (digit == 5)
        rest = Rest::half;
    return {s.n / 10, rest};
}

constexpr char twoDigits[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The two digits of n (0 to 99) as the two low bytes of a number, the
// first lowest: a table of values, the same on every processor.
constexpr auto digitPairs = [] {
    std::array<std::uint16_t, 100> pairs{};
    for (unsigned n = 0; n < 100; ++n)
        pairs[n] = static_cast<std::uint16_t>(('0' + n / 10) | ('0' + n % 10) << 8);
    return pairs;
}();

u64 pair(unsigned n)
{
    return digitPairs[n];
}

// Six digits n (100000 to 999999) times 10^(k-5) in "%g" style: plain
// notation for -4 <= k < 6, else d.ddddde+kk; trailing zeros of the
// fraction go, and the point with them. Writes at most 13 characters, in
// blocks of eight bytes some of which are cut short, for a 16-character
// buffer. The digits are kept as the bytes of one number, the first
// lowest, so that nothing of them goes through memory (which would also
// bring a stack check into every call).
char* writeSixDigits(u64 n, int k, char* out)
{
    // In 32 bits, where dividing by a constant is a short multiplication.
    const unsigned six = static_cast<unsigned>(n);
    const unsigned top = six / 10000;
    const unsigned lower = six - top * 10000;
    const unsigned middle = lower / 100;
    const unsigned low = lower - middle * 100;
    const u64 d = pair(top) | pair(middle) << 16 | pair(low) << 32;
    // The last digit that is not a trailing zero (the first never is): the
    // highest byte that differs from '0'.
    const u64 differs = d ^ 0x303030303030;
    const int last = (63 - std::countl_zero(differs)) / 8;

    if (k < -4 || k >= 6) {
        out[0] = static_cast<char>(d);
        out[1] = '.';
        storeLowFirst(out + 2, d >> 8);
        out += last > 0 ? 2 + last : 1;
        *out++ = 'e';
        *out++ = k < 0 ? '-' : '+';
        const int a = k < 0 ? -k : k;
        if (a >= 100)
            *out++ = static_cast<char>('0' + a / 100);
        std::memcpy(out, twoDigits + 2 * (a % 100), 2);
        return out + 2;
    }
    if (k < 0) {
        std::memcpy(out, "0.000", 5);
        storeLowFirst(out + 1 - k, d);
        return out + 2 - k + last;
    }
    storeLowFirst(out, d);
    if (last <= k)
        return out + k + 1;
    out[k + 1] = '.';
    storeLowFirst(out + k + 2, d >> (8 * (k + 1)));
    return out + last + 2;
}

char* bySnprintf(double v, char* out)
{
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%.6g", v);
    std::memcpy(out, text, static_cast<std::size_t>(n));
    return out + n;
}

char* otherValue(double v, char* out)
{
#if defined(NUMBERTEXT_CHARCONV)
    return std::to_chars(out, out + maxLength, v, std::chars_format::general, 6).ptr;
#else
    return bySnprintf(v, out);
#endif
}

char* nan(char* out)
{
    std::memcpy(out, "nan", 3);
    return out + 3;
}

// ---------------------------------------------------------------------------
// Reading.

// The number as text both converters read: "-0.DDDD1e-17", the digits kept
// and, when more followed, a last '1' that keeps the value above them
// (nothing between the digits kept and the next number of as many digits
// can decide a rounding).
struct Canonical {
    char text[Decimal::maxDigits + 32];
    int length;
};

Canonical canonical(const Decimal& d)
{
    Canonical c;
    char* out = c.text;
    if (d.negative)
        *out++ = '-';
    *out++ = '0';
    *out++ = '.';
    std::memcpy(out, d.digits, static_cast<std::size_t>(d.count));
    out += d.count;
    if (d.dropped)
        *out++ = '1';
    *out++ = 'e';
    out = std::to_chars(out, c.text + sizeof c.text - 1, d.exponent).ptr;
    *out = '\0';
    c.length = static_cast<int>(out - c.text);
    return c;
}

template <typename T>
bool quickValue(const Decimal& d, T& v)
{
    return d.count <= 19 && !d.dropped && exactValue(d.negative, d.leading, d.exponent - d.count, v);
}

template <typename T>
T zero(bool negative)
{
    return negative ? -T(0) : T(0);
}

template <typename T>
bool byCLibrary(const Decimal& d, T& v)
{
    if (d.count == 0) {
        v = zero<T>(d.negative);
        return true;
    }
    const Canonical c = canonical(d);
    T value;
    if constexpr (sizeof(T) == sizeof(float))
        value = std::strtof(c.text, nullptr);
    else
        value = std::strtod(c.text, nullptr);
    // Overflow gives an infinity; a number too small gives what rounding
    // gives, a subnormal or a zero of its sign.
    if (value == std::numeric_limits<T>::infinity() || value == -std::numeric_limits<T>::infinity())
        return false;
    v = value;
    return true;
}

template <typename T>
bool byCharconv(const Decimal& d, T& v)
{
#if defined(NUMBERTEXT_CHARCONV)
    if (d.count == 0) {
        v = zero<T>(d.negative);
        return true;
    }
    const Canonical c = canonical(d);
    T value;
    const std::from_chars_result r = std::from_chars(c.text, c.text + c.length, value);
    if (r.ec == std::errc()) {
        v = value;
        return true;
    }
    // Out of range: a number below 1 has gone to 0, one above it beyond
    // the largest value.
    if (d.exponent > 0)
        return false;
    v = zero<T>(d.negative);
    return true;
#else
    return byCLibrary(d, v);
#endif
}

} // namespace

char* general6(double v, char* out)
{
    u64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    const bool negative = bits >> 63;
    const int biased = static_cast<int>(bits >> 52 & 0x7ff);
    const int e2 = biased - 1023;  // 2^e2 <= |v| < 2^(e2 + 1)
    if (v != v)
        return nan(out);
    if ((bits << 1) == 0) {
        if (negative)
            *out++ = '-';
        *out++ = '0';
        return out;
    }
    if (biased == 0 || e2 < -56 || e2 > 62)
        return otherValue(v, out);

    const u64 m = (bits & ((u64(1) << 52) - 1)) | (u64(1) << 52);
    const int e = e2 - 52;
    // 10^k <= |v| < 10^(k + 1) for k the floor of e2 * log10(2) or one more.
    int k = (e2 * 78913) >> 18;
    Scaled s = scaleDown(m, e, k - 5);
    if (s.n >= tenTo[6]) {
        ++k;
        s = dropDigit(s);
    }
    u64 n = s.n;
    if (s.rest == Rest::above || (s.rest == Rest::half && (n & 1) != 0))
        ++n;
    if (n == tenTo[6]) {
        n = tenTo[5];
        ++k;
    }
    if (negative)
        *out++ = '-';
    return writeSixDigits(n, k, out);
}

char* general6ByCLibrary(double v, char* out)
{
    return v != v ? nan(out) : bySnprintf(v, out);
}

char* decimal(int v, char* out)
{
    return std::to_chars(out, out + maxLength, v).ptr;
}

bool toValue(const Decimal& d, float& v)
{
    return quickValue(d, v) || byCharconv(d, v);
}

bool toValue(const Decimal& d, double& v)
{
    return quickValue(d, v) || byCharconv(d, v);
}

bool toValueByCLibrary(const Decimal& d, float& v)
{
    return byCLibrary(d, v);
}

bool toValueByCLibrary(const Decimal& d, double& v)
{
    return byCLibrary(d, v);
}

} // namespace numbertext
