// The number reader behind std::cin, and the set-up of the standard streams.
//
// The dialogs read with `std::cin >> v`. The stream's own extraction stays
// in charge (the sentry flushes std::cout through the tie and skips white
// space; the stream's state, the variable left alone at the end of input,
// the int range check of operator>>(int&)); only the conversion facet is
// replaced. The standard facet collects the characters into a string,
// switches locales and calls strtod. This one collects the same characters
// by the same rules, and converts them by the cheapest exact means: the
// digits times a power of ten where both are exact, else std::from_chars,
// and strtod in the "C" locale for exactly the texts where from_chars
// could differ (nothing to convert, a dangling exponent, a value out of
// range). So every read consumes the same characters, stores the same
// value and sets the same state bits as the standard facet in the classic
// locale; tests/unit/common_console_input_test.cpp compares the two.
//
// Tables (console::readEach) skip the stream's extraction: the work of its
// sentry is done here, the conversion called directly, with the same calls
// on the buffer, so that a table of reads leaves what the same reads one
// by one leave; tests/unit/common_console_table_test.cpp compares them.
#include "common/console.h"

#include "common/output_buffer.h"

#include <charconv>
#include <cxxabi.h>
#include <cstdint>
#include <cstdlib>
#include <ios>
#include <iostream>
#include <iterator>
#include <limits>
#include <locale>
#include <span>
#include <string>
#include <type_traits>

#include <locale.h>

namespace {

using Iterator = std::istreambuf_iterator<char>;
using State = std::ios_base::iostate;

// The characters of one number as the extraction collects them. Almost
// every number fits the local array; a longer one moves to a string.
class Collected {
public:
    void push(char c)
    {
        if (size_ < sizeof small_) {
            small_[size_++] = c;
            return;
        }
        if (large_.empty())
            large_.assign(small_, size_);
        large_ += c;
        ++size_;
    }
    const char* begin() const { return large_.empty() ? small_ : large_.data(); }
    const char* end() const { return begin() + size_; }
    // A NUL-terminated copy, for strtod.
    std::string text() const { return std::string(begin(), end()); }

private:
    char small_[64];
    std::size_t size_ = 0;
    std::string large_;
};

// The read position: the character there, until the input runs out. The
// readers below take it as a template parameter, one of two kinds that
// take the same characters in the same way: a peek (sgetc) at the
// character there and, to move on, a take (sbumpc) and a peek at the next.
// A reader takes its cursor by value and returns it where it stopped, so
// that the position stays in registers while it reads.
//
// IteratorCursor walks the facet's iterators, which do just that.
struct IteratorCursor {
    Iterator in;
    Iterator end;
    bool atEnd = in == end;
    char ch = atEnd ? '\0' : *in;

    void next()
    {
        atEnd = ++in == end;
        if (!atEnd)
            ch = *in;
    }
};

// BufferCursor works on the stream's buffer itself, for console::readEach:
// snextc is sbumpc and then sgetc, the calls the iterators make.
class BufferCursor {
public:
    BufferCursor(std::streambuf& buffer, int first) : buffer_(&buffer) { look(first); }

    bool atEnd = false;
    char ch = '\0';

    void next() { look(buffer_->snextc()); }

private:
    using Traits = std::streambuf::traits_type;
    void look(int c)
    {
        atEnd = Traits::eq_int_type(c, Traits::eof());
        if (!atEnd)
            ch = Traits::to_char_type(c);
    }

    std::streambuf* buffer_;
};

// Takes a leading '+' or '-'; true for '-'.
template <typename Cursor>
bool takeSign(Cursor& at)
{
    if (at.atEnd || (at.ch != '+' && at.ch != '-'))
        return false;
    const bool negative = at.ch == '-';
    at.next();
    return negative;
}

// Stage 2 of floating-point extraction in the classic locale (no digit
// grouping, '.' as the decimal point): an optional sign; digits (leading
// zeros count for nothing), at most one '.' before any exponent, and one
// 'e' or 'E' once a digit has been seen, followed by an optional sign and
// digits. Stops at the first other character, leaving it unread.
//
// The usual number, digits with perhaps a point, is scanned by readFloat
// with nothing kept but its value as digits * 10^-fraction. At anything
// else (an exponent, a twentieth significant digit) the characters so far
// are written out again, the same number in canonical form, and
// continueFloat takes the rest, keeping every character.
struct FloatText {
    Collected chars;
    bool mantissa = false;    // a digit was seen before any exponent
    bool point = false;
    bool exponent = false;    // an 'e' was taken
    bool exponentDigits = false;
    bool atEnd = false;       // the input ran out

    // The number as digits * 10^(exponentValue - fractionDigits) while
    // the significant digits fit 19 decimal places and the exponent stays
    // small, for the quick conversion.
    bool negative = false;
    std::uint64_t digits = 0;  // the significant digits, leading zeros left out
    int digitCount = 0;
    int fractionDigits = 0;    // how many of them, zeros included, follow the point
    bool exponentNegative = false;
    int exponentValue = 0;
    bool exact = true;         // digits, fractionDigits and exponentValue hold the number
};

// Continues the extraction at the cursor, with t holding everything before it.
template <typename Cursor>
Cursor continueFloat(Cursor at, FloatText& t)
{
    while (!at.atEnd) {
        const char c = at.ch;
        if (c >= '0' && c <= '9') {
            t.chars.push(c);
            const int digit = c - '0';
            if (t.exponent) {
                t.exponentDigits = true;
                if (t.exponentValue < 10000)
                    t.exponentValue = t.exponentValue * 10 + digit;
                else
                    t.exact = false;
            } else {
                t.mantissa = true;
                if (t.digitCount < 19 && t.fractionDigits < 10000) {
                    t.digits = t.digits * 10 + static_cast<std::uint64_t>(digit);
                    if (t.digits != 0)
                        ++t.digitCount;
                    if (t.point)
                        ++t.fractionDigits;
                } else {
                    t.exact = false;
                }
            }
        } else if (c == '.' && !t.point && !t.exponent) {
            t.chars.push('.');
            t.point = true;
        } else if ((c == 'e' || c == 'E') && !t.exponent && t.mantissa) {
            t.chars.push('e');
            t.exponent = true;
            at.next();
            if (!at.atEnd && (at.ch == '+' || at.ch == '-')) {
                t.chars.push(at.ch);
                t.exponentNegative = at.ch == '-';
                at.next();
            }
            continue;  // what follows the exponent's sign, if any, is looked at afresh
        } else {
            break;
        }
        at.next();
    }
    t.atEnd = at.atEnd;
    return at;
}

// What readFloat's scan has seen: a sign, fewer than 20 digits (leading
// zeros included, so that their value is exact) and a point.
struct Scanned {
    bool negative = false;
    bool point = false;
    int length = 0;            // digit characters
    std::uint64_t digits = 0;  // their value
    int fractionDigits = 0;    // how many of them follow the point
};

// The scanned characters as one canonical text with the same value and
// the same state: the sign, the digits with the point before the last
// fractionDigits of them, or a lone point.
// (Taken by value, so that the scan's state need not live in memory.)
FloatText canonical(Scanned s)
{
    FloatText t;
    t.negative = s.negative;
    t.point = s.point;
    t.mantissa = s.length > 0;
    t.digits = s.digits;
    t.fractionDigits = s.fractionDigits;
    if (s.negative)
        t.chars.push('-');
    if (s.length > 0) {
        char text[20];
        const auto [last, ec] = std::to_chars(text, text + sizeof text, s.digits);
        (void)ec;
        const int written = static_cast<int>(last - text);
        // The significant digits: those of the value.
        t.digitCount = s.digits == 0 ? 0 : written;
        // Zeros in front, so that at least one digit precedes the point.
        const int zeros = written > s.fractionDigits ? 0 : s.fractionDigits + 1 - written;
        const int whole = written + zeros - s.fractionDigits;
        for (int i = 0; i < written + zeros; ++i) {
            if (i == whole && s.point)
                t.chars.push('.');
            t.chars.push(i < zeros ? '0' : text[i - zeros]);
        }
        if (whole == written + zeros && s.point)
            t.chars.push('.');
    } else if (s.point) {
        t.chars.push('.');
    }
    return t;
}

// Powers of ten up to the largest that is exact in a double; a float is
// exact up to 1e10.
template <typename T>
constexpr T powersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The number digits * 10^scale when both factors are exact in T and so
// the one rounding of the product or quotient is the correctly rounded
// value, as strtod's: digits up to 2^53 and powers up to 10^22 for a
// double, 2^24 and 10^10 for a float. Returns false for anything else.
template <typename T>
[[gnu::always_inline]] inline bool quickValue(bool negative, std::uint64_t digits, int scale, T& v)
{
    constexpr bool single = std::is_same_v<T, float>;
    constexpr std::uint64_t largestDigits = single ? (1u << 24) : (std::uint64_t(1) << 53);
    constexpr int largestPower = single ? 10 : 22;
    if (digits > largestDigits || scale < -largestPower || scale > largestPower)
        return false;
    // (Through a signed integer, which converts in one instruction: the
    // value is below 2^53.)
    T value = static_cast<T>(static_cast<std::int64_t>(digits));
    if (scale > 0)
        value = value * powersOfTen<T>[scale];
    else if (scale < 0)
        value = value / powersOfTen<T>[-scale];
    v = negative ? -value : value;
    return true;
}

template <typename T>
bool quickValue(const FloatText& t, T& v)
{
    const int scale = (t.exponentNegative ? -t.exponentValue : t.exponentValue) - t.fractionDigits;
    return t.exact && quickValue(t.negative, t.digits, scale, v);
}

// What the standard facet does with the collected text: strtod in the "C"
// locale; nothing converted or characters left over store 0 and fail; an
// overflow stores the largest value of its sign and fails. Underflow
// stores what strtod gives, with no failure.
template <typename T>
void convertLikeStrtod(const FloatText& t, locale_t c, State& err, T& v)
{
    const std::string text = t.chars.text();
    char* rest = nullptr;
    T value;
    if constexpr (std::is_same_v<T, float>)
        value = strtof_l(text.c_str(), &rest, c);
    else
        value = strtod_l(text.c_str(), &rest, c);
    constexpr T largest = std::numeric_limits<T>::max();
    if (rest == text.c_str() || *rest != '\0') {
        v = 0;
        err |= std::ios_base::failbit;
    } else if (value == std::numeric_limits<T>::infinity()) {
        v = largest;
        err |= std::ios_base::failbit;
    } else if (value == -std::numeric_limits<T>::infinity()) {
        v = -largest;
        err |= std::ios_base::failbit;
    } else {
        v = value;
    }
}

// The conversion of a complete collected number, or the standard facet's
// answer to an incomplete one.
template <typename T>
void convert(const FloatText& t, locale_t c, State& err, T& v)
{
    // from_chars rounds correctly, as strtod does, and gives the same
    // value; it reports both overflow and underflow as out of range, which
    // strtod then tells apart.
    if (t.mantissa && (!t.exponent || t.exponentDigits)) {
        if (quickValue(t, v))
            return;
        const char* first = t.chars.begin();
        if (*first == '+')
            ++first;
        T value;
        const auto [rest, ec] = std::from_chars(first, t.chars.end(), value);
        if (ec == std::errc() && rest == t.chars.end()) {
            v = value;
            return;
        }
    }
    convertLikeStrtod(t, c, err, v);
}

// The rest of a number the scan below does not keep (an exponent, a
// twentieth significant digit) and its conversion, with every character
// kept. Out of line, as the conversion of a scanned number that is not
// exact, so that the scan stays small.
template <typename T, typename Cursor>
[[gnu::noinline]] Cursor readLongFloat(Cursor at, Scanned s, locale_t c, State& err, T& v)
{
    FloatText t = canonical(s);
    at = continueFloat(at, t);
    convert(t, c, err, v);
    if (t.atEnd)
        err |= std::ios_base::eofbit;
    return at;
}

template <typename T>
[[gnu::noinline]] void convertScanned(Scanned s, locale_t c, State& err, T& v)
{
    convert(canonical(s), c, err, v);
}

template <typename T, typename Cursor>
Cursor readFloat(Cursor at, locale_t c, State& err, T& v)
{
    Scanned s;
    s.negative = takeSign(at);
    for (; !at.atEnd; at.next()) {
        const char ch = at.ch;
        const unsigned digit = static_cast<unsigned char>(ch) - unsigned('0');
        if (digit < 10 && s.length < 19) {
            s.digits = s.digits * 10 + digit;
            ++s.length;
            s.fractionDigits += s.point;
        } else if (ch == '.' && !s.point) {
            s.point = true;
        } else if (digit < 10 || ((ch == 'e' || ch == 'E') && s.length > 0)) {
            return readLongFloat(at, s, c, err, v);
        } else {
            break;
        }
    }
    if (s.length == 0) {
        // Nothing to convert: a sign or a point at most.
        v = 0;
        err |= std::ios_base::failbit;
    } else if (!quickValue(s.negative, s.digits, -s.fractionDigits, v)) {
        convertScanned(s, c, err, v);
    }
    if (at.atEnd)
        err |= std::ios_base::eofbit;
    return at;
}

// Decimal integers as the standard facet reads them into a long: an
// optional sign, digits; no digit at all stores 0 and fails; a value
// beyond the range stores the largest value of its sign and fails (the
// digits are all consumed). operator>>(int&) narrows the result itself.
template <typename Cursor>
Cursor readDecimal(Cursor at, State& err, long& v)
{
    const bool negative = takeSign(at);
    using Unsigned = unsigned long;
    const Unsigned limit = negative ? Unsigned(std::numeric_limits<long>::max()) + 1
                                    : Unsigned(std::numeric_limits<long>::max());
    Unsigned result = 0;
    bool digits = false;
    bool overflow = false;
    for (; !at.atEnd && at.ch >= '0' && at.ch <= '9'; at.next()) {
        const Unsigned digit = Unsigned(at.ch - '0');
        digits = true;
        if (result > (limit - digit) / 10)
            overflow = true;
        else
            result = result * 10 + digit;
    }
    if (!digits) {
        v = 0;
        err = std::ios_base::failbit;
    } else if (overflow) {
        v = negative ? std::numeric_limits<long>::min() : std::numeric_limits<long>::max();
        err = std::ios_base::failbit;
    } else {
        // Two's complement in unsigned arithmetic: -2^63 needs no special case.
        v = static_cast<long>(negative ? Unsigned(0) - result : result);
    }
    if (at.atEnd)
        err |= std::ios_base::eofbit;
    return at;
}

// Only ever installed over the classic locale (see console::start), whose
// punctuation the readers above assume. c is the C library's "C" locale,
// for strtod whatever setlocale has done.
class NumberReader : public std::num_get<char> {
public:
    explicit NumberReader(locale_t c) : c_(c) {}

    // The conversions of do_get below, on a cursor of either kind.
    template <typename Cursor>
    Cursor get(Cursor at, State& err, long& v) const
    {
        return readDecimal(at, err, v);
    }
    template <typename Cursor, typename T>
    Cursor get(Cursor at, State& err, T& v) const
    {
        return readFloat(at, c_, err, v);
    }

protected:
    iter_type do_get(iter_type in, iter_type end, std::ios_base& io, State& err, long& v) const override
    {
        // Octal, hexadecimal and prefix-detected input keep the standard reader.
        if ((io.flags() & std::ios_base::basefield) != std::ios_base::dec)
            return std::num_get<char>::do_get(in, end, io, err, v);
        return get(IteratorCursor{in, end}, err, v).in;
    }
    iter_type do_get(iter_type in, iter_type end, std::ios_base&, State& err, float& v) const override
    {
        return get(IteratorCursor{in, end}, err, v).in;
    }
    iter_type do_get(iter_type in, iter_type end, std::ios_base&, State& err, double& v) const override
    {
        return get(IteratorCursor{in, end}, err, v).in;
    }

private:
    locale_t c_;
};

// The conversion of one value as `std::cin >> v` makes it once the sentry
// has let it through: operator>>(int&) reads a long and narrows it itself,
// the largest int of the sign and a failure when it does not fit.
template <typename Cursor>
void getValue(const NumberReader& reader, Cursor at, State& err, int& v)
{
    long wide;
    reader.get(at, err, wide);
    if (wide < std::numeric_limits<int>::min()) {
        err |= std::ios_base::failbit;
        v = std::numeric_limits<int>::min();
    } else if (wide > std::numeric_limits<int>::max()) {
        err |= std::ios_base::failbit;
        v = std::numeric_limits<int>::max();
    } else {
        v = static_cast<int>(wide);
    }
}

template <typename Cursor, typename T>
void getValue(const NumberReader& reader, Cursor at, State& err, T& v)
{
    reader.get(at, err, v);
}

// console::readEach: the reads `std::cin >> v` makes, one element after
// the other: what the stream does around the conversion (its sentry, its
// handling of exceptions) done here, the same calls on the buffer in the
// same order, and the conversion of NumberReader called directly. Used
// while std::cin has NumberReader, throws no exceptions and, for ints,
// reads decimals; otherwise it is `std::cin >> v` for each element.
template <typename T>
void readEach(std::span<T> values)
{
    std::istream& in = std::cin;
    const std::locale locale = in.getloc();
    const auto* reader = dynamic_cast<const NumberReader*>(&std::use_facet<std::num_get<char>>(locale));
    const bool decimal = (in.flags() & std::ios_base::basefield) == std::ios_base::dec;
    if (!reader || in.exceptions() != std::ios_base::goodbit || (std::is_same_v<T, int> && !decimal)) {
        for (T& v : values)
            in >> v;
        return;
    }
    using Traits = std::streambuf::traits_type;
    const std::ctype<char>& ctype = std::use_facet<std::ctype<char>>(locale);
    const bool skipSpace = (in.flags() & std::ios_base::skipws) != 0;
    std::ostream* const tie = in.tie();
    // Whether the next read flushes the tied stream first, as the sentry
    // of every read does: see below.
    bool flush = tie != nullptr;
    for (T& v : values) {
        // The sentry: a stream that is not good fails the read, which takes
        // nothing, and so does every read after it.
        if (!in.good()) {
            in.setstate(std::ios_base::failbit);
            return;
        }
        std::streambuf& buffer = *in.rdbuf();  // a good stream has one
        State err = std::ios_base::goodbit;
        int c = Traits::eof();
        try {
            if (flush) {
                tie->flush();
                // Nothing is written while these reads go on. A flush that
                // leaves std::cout good has written all it had, and the next
                // would find nothing to write and do nothing at all (in the
                // program's output buffer as in the standard ones): the
                // first is enough. While std::cout is not good, each read
                // flushes it, as the sentry does.
                flush = !tie->good();
            }
            // White space is skipped with sgetc and snextc, as the sentry
            // skips it.
            if (skipSpace) {
                c = buffer.sgetc();
                while (!Traits::eq_int_type(c, Traits::eof()) &&
                       ctype.is(std::ctype_base::space, Traits::to_char_type(c)))
                    c = buffer.snextc();
                if (Traits::eq_int_type(c, Traits::eof()))
                    err = std::ios_base::eofbit;
            }
        } catch (abi::__forced_unwind&) {
            in.setstate(std::ios_base::badbit);
            throw;
        } catch (...) {
            // As the sentry: a buffer that throws makes the stream bad.
            in.setstate(std::ios_base::badbit);
        }
        if (!in.good() || err != std::ios_base::goodbit) {
            in.setstate(err | std::ios_base::failbit);
            return;
        }
        try {
            // Without skipping, the first look at the input is the
            // conversion's, as in the facet.
            if (!skipSpace)
                c = buffer.sgetc();
            getValue(*reader, BufferCursor(buffer, c), err, v);
        } catch (abi::__forced_unwind&) {
            in.setstate(std::ios_base::badbit);
            throw;
        } catch (...) {
            // As the extraction: a buffer that throws makes the stream bad,
            // with nothing stored (the conversion stores at the end).
            in.setstate(std::ios_base::badbit);
        }
        if (err != std::ios_base::goodbit)
            in.setstate(err);
    }
}

// The buffer through which std::cin reads the program's standard input:
// the library's at first, the one of console::start after it.
std::streambuf* standardInput = std::cin.rdbuf();

} // namespace

namespace console {

bool readsStandardInput()
{
    return std::cin.rdbuf() == standardInput;
}

void readEach(std::span<int> values)
{
    ::readEach(values);
}

void readEach(std::span<float> values)
{
    ::readEach(values);
}

void readEach(std::span<double> values)
{
    ::readEach(values);
}

void start()
{
    static const bool started = [] {
        // std::cin and std::cout get buffers of their own instead of going
        // through stdio a character at a time. Nothing in the program
        // mixes stdio with them on the same stream, and std::cin stays tied
        // to std::cout, so every prompt is flushed before the next read.
        std::ios_base::sync_with_stdio(false);
        // std::cout then writes through the console's own buffer, which
        // writes to the descriptor itself, rather than through the
        // library's file buffer.
        std::cout.rdbuf(&standardOutput());
        // The "C" locale lives as long as the program. Without it std::cin
        // keeps the standard reader.
        const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        if (c)
            std::cin.imbue(std::locale(std::locale::classic(), new NumberReader(c)));
        standardInput = std::cin.rdbuf();
        return true;
    }();
    (void)started;
}

} // namespace console
