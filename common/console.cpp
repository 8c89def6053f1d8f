#include "common/console.h"

#include "common/number_format.h"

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

// Writes n characters to std::cout as std::cout.write does, straight into
// its buffer when the stream is good and has neither a tie to flush first
// nor unitbuf to flush after: badbit once the buffer takes no more.
void put(const char* s, std::size_t n)
{
    if (!std::cout.good() || std::cout.tie() || (std::cout.flags() & std::ios_base::unitbuf)) {
        std::cout.write(s, static_cast<std::streamsize>(n));
        return;
    }
    std::streambuf* out = std::cout.rdbuf();
    for (std::size_t i = 0; i < n; ++i) {
        if (std::streambuf::traits_type::eq_int_type(out->sputc(s[i]), std::streambuf::traits_type::eof())) {
            std::cout.setstate(std::ios_base::badbit);
            return;
        }
    }
}

} // namespace

namespace console {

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
    if (defaultFormat()) {
        char digits[numberformat::maxLength];
        put(digits, static_cast<std::size_t>(numberformat::general6(v, digits) - digits));
    } else {
        std::cout << v;
    }
}

void number(int v)
{
    if (defaultFormat()) {
        char digits[numberformat::maxLength];
        put(digits, static_cast<std::size_t>(numberformat::decimal(v, digits) - digits));
    } else {
        std::cout << v;
    }
}

} // namespace console
