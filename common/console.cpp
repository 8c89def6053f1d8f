#include "common/console.h"

#include "common/number_format.h"
#include "common/output_buffer.h"

#include <iostream>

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
// its buffer when writes are plain, badbit once the buffer takes no more.
void put(const char* s, std::size_t n)
{
    if (!plainWrites()) {
        std::cout.write(s, static_cast<std::streamsize>(n));
        return;
    }
    if (std::cout.rdbuf()->sputn(s, static_cast<std::streamsize>(n)) != static_cast<std::streamsize>(n))
        std::cout.setstate(std::ios_base::badbit);
}

// Writes the characters that make(out) puts at out, at most
// numberformat::maxLength of them, as put does: made in place when
// std::cout's buffer is the console's and has room for them.
template <typename Make>
void putMade(Make make)
{
    if (OutputBuffer* out = inPlace()) {
        if (char* at = out->room(numberformat::maxLength)) {
            out->made(make(at));
            return;
        }
    }
    char digits[numberformat::maxLength];
    put(digits, static_cast<std::size_t>(make(digits) - digits));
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
    if (v != v) {
        text("nan");
        return;
    }
    if (defaultFormat())
        putMade([v](char* at) { return numberformat::general6(v, at); });
    else
        std::cout << v;
}

void number(int v)
{
    if (defaultFormat())
        putMade([v](char* at) { return numberformat::decimal(v, at); });
    else
        std::cout << v;
}

} // namespace console
