#include "common/console.h"

#include "common/number_format.h"
#include "common/output_buffer.h"

#include <cstring>
#include <iostream>
#include <type_traits>

namespace {

// True when std::cout writes numbers in its default format: six
// significant digits in general notation, no sign for positive values, no
// padding. (Its locale is the classic one: nothing in the program imbues
// std::cout.) numberformat then makes the very characters the stream
// would.
bool defaultFormat()
{
    constexpr std::ios_base::fmtflags shaping = std::ios_base::floatfield | std::ios_base::basefield |
                                                std::ios_base::showpos | std::ios_base::showpoint |
                                                std::ios_base::showbase | std::ios_base::uppercase;
    return (std::cout.flags() & shaping) == std::ios_base::dec && std::cout.precision() == 6 &&
           std::cout.width() == 0;
}

// True when a write to std::cout is nothing but the characters handed to
// its buffer: the stream is good and has neither a tie to flush first nor
// unitbuf to flush after.
bool plainWrites()
{
    return std::cout.good() && !std::cout.tie() && !(std::cout.flags() & std::ios_base::unitbuf);
}

// std::cout's buffer when it is the console's own and writes are plain:
// the writers then make their characters in it directly. nullptr
// otherwise.
OutputBuffer* inPlace()
{
    OutputBuffer& own = standardOutput();
    return std::cout.rdbuf() == &own && plainWrites() ? &own : nullptr;
}

// Writes n characters to std::cout as std::cout.write does: straight into
// its buffer when writes are plain (copied in place when it is the
// console's and has room), badbit once the buffer takes no more.
void put(const char* s, std::size_t n)
{
    if (OutputBuffer* out = inPlace()) {
        if (char* at = out->room(static_cast<std::ptrdiff_t>(n))) {
            std::memcpy(at, s, n);
            out->made(at + n);
            return;
        }
    }
    if (!plainWrites()) {
        std::cout.write(s, static_cast<std::streamsize>(n));
        return;
    }
    if (std::cout.rdbuf()->sputn(s, static_cast<std::streamsize>(n)) != static_cast<std::streamsize>(n))
        std::cout.setstate(std::ios_base::badbit);
}

// The characters of a number in the default format at out, at most
// numberformat::maxLength of them; returns their end. Every not-a-number
// is "nan", whatever its sign bit.
char* make(double v, char* out)
{
    if (v != v) {
        std::memcpy(out, "nan", 3);
        return out + 3;
    }
    return numberformat::general6(v, out);
}

char* make(int v, char* out)
{
    return numberformat::decimal(v, out);
}

// One number, as number() writes it: made in place when std::cout's
// buffer is the console's and has room, else made aside and put.
template <typename T>
void writeNumber(T v)
{
    if (!defaultFormat()) {
        // Not-a-numbers are "nan" in every format; the rest is the stream's.
        if constexpr (std::is_same_v<T, double>) {
            if (v != v) {
                console::text("nan");
                return;
            }
        }
        std::cout << v;
        return;
    }
    if (OutputBuffer* out = inPlace()) {
        if (char* at = out->room(numberformat::maxLength)) {
            out->made(make(v, at));
            return;
        }
    }
    char digits[numberformat::maxLength];
    put(digits, static_cast<std::size_t>(make(v, digits) - digits));
}

// console::numbers: number(v) and text(after) for each value. While
// std::cout's buffer is the console's, writes are plain, the format is the
// default and the buffer has room, the characters are made in place one
// value after the other; none of these can change meanwhile, since
// nothing else is written. Where the buffer is full, one value and its
// text go the ordinary way (which writes the buffer out), and the
// conditions are looked at afresh.
template <typename Wide, typename T>
void writeEach(std::span<const T> values, std::string_view after)
{
    const std::ptrdiff_t room = numberformat::maxLength + static_cast<std::ptrdiff_t>(after.size());
    std::size_t i = 0;
    while (i < values.size()) {
        if (OutputBuffer* out = inPlace(); out && defaultFormat()) {
            for (; i < values.size(); ++i) {
                char* at = out->room(room);
                if (!at)
                    break;
                char* end = make(static_cast<Wide>(values[i]), at);
                // A character or two as a rule: copied here rather than by
                // a call to memcpy.
                for (char c : after)
                    *end++ = c;
                out->made(end);
            }
        }
        if (i < values.size()) {
            writeNumber(static_cast<Wide>(values[i]));
            console::text(after);
            ++i;
        }
    }
}

} // namespace

namespace console {

int writeError()
{
    OutputBuffer& own = standardOutput();
    return std::cout.rdbuf() == &own ? own.firstError() : 0;
}

void text(std::string_view s)
{
    // Without padding, `std::cout << s` is a write of the characters.
    if (std::cout.width() == 0)
        put(s.data(), s.size());
    else
        std::cout << s;
}

void line(const char* s)
{
    std::cout << s << std::endl;
}

void endline()
{
    std::cout << std::endl;
}

void number(double v)
{
    writeNumber(v);
}

void number(int v)
{
    writeNumber(v);
}

void numbers(std::span<const float> values, std::string_view after)
{
    writeEach<double>(values, after);
}

void numbers(std::span<const double> values, std::string_view after)
{
    writeEach<double>(values, after);
}

void numbers(std::span<const int> values, std::string_view after)
{
    writeEach<int>(values, after);
}

} // namespace console
