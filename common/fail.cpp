#include "common/fail.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <locale.h>
#include <wctype.h>

namespace {

const char* programName = "calculator";

// Which characters a message shows as they are: printable ASCII, and in a
// locale of UTF-8 (LC_ALL, LC_CTYPE or LANG, as setlocale would choose it;
// the program itself stays in the "C" locale) also the printable characters
// of well-formed UTF-8, but not the invisible ones that reorder or hide
// the text around them.
class PrintableText {
public:
    PrintableText() : locale(newlocale(LC_CTYPE_MASK, "", locale_t(0)))
    {
        if (locale && std::strcmp(nl_langinfo_l(CODESET, locale), "UTF-8") != 0) {
            freelocale(locale);
            locale = locale_t(0);
        }
    }
    ~PrintableText()
    {
        if (locale)
            freelocale(locale);
    }
    PrintableText(const PrintableText&) = delete;
    PrintableText& operator=(const PrintableText&) = delete;

    // The length of the printable character at the start of text; 0 where
    // it is a control byte, not printable or no whole character.
    std::size_t at(std::string_view text) const
    {
        const unsigned char c = static_cast<unsigned char>(text[0]);
        if (c < 0x80)
            return c >= 0x20 && c < 0x7f ? 1 : 0;
        if (!locale)
            return 0;
        // The sequences of well-formed UTF-8: the lead byte gives the
        // length and the value's top bits, and the range of the byte after
        // it excludes the too long forms, the surrogates and values beyond
        // U+10FFFF; every byte after the first is 0x80 to 0xbf.
        std::size_t length;
        char32_t value;
        unsigned char low = 0x80, high = 0xbf;
        if (c >= 0xc2 && c <= 0xdf) {
            length = 2;
            value = c & 0x1f;
        } else if (c >= 0xe0 && c <= 0xef) {
            length = 3;
            value = c & 0x0f;
            if (c == 0xe0)
                low = 0xa0;
            else if (c == 0xed)
                high = 0x9f;
        } else if (c >= 0xf0 && c <= 0xf4) {
            length = 4;
            value = c & 0x07;
            if (c == 0xf0)
                low = 0x90;
            else if (c == 0xf4)
                high = 0x8f;
        } else {
            return 0;
        }
        if (text.size() < length)
            return 0;
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[k]);
            if (next < low || next > high)
                return 0;
            low = 0x80;
            high = 0xbf;
            value = value << 6 | (next & 0x3f);
        }
        return shown(value) ? length : 0;
    }

private:
    bool shown(char32_t value) const
    {
        // Zero-width characters, the marks and embeddings of direction,
        // the invisible operators and the byte order mark.
        const bool invisible = (value >= 0x200b && value <= 0x200f) || (value >= 0x2028 && value <= 0x202e) ||
                               (value >= 0x2060 && value <= 0x206f) || value == 0xfeff;
        return !invisible && iswprint_l(static_cast<wint_t>(value), locale) != 0;
    }

    locale_t locale;
};

} // namespace

namespace console {

void setProgramName(const char* name)
{
    // Only the pointer is kept, so the string must outlive later messages.
    programName = name;
}

void warn(std::string_view message)
{
    // A view need not end in NUL, so its size bounds the read.
    std::fprintf(stderr, "%s: %.*s\n", programName, static_cast<int>(message.size()), message.data());
}

void fail(int status, std::string_view message)
{
    warn(message);
    std::exit(status);
}

std::string quoted(std::string_view value)
{
    const PrintableText printable;
    std::string out = "'";
    std::size_t i = 0;
    while (i < value.size()) {
        const std::size_t length = printable.at(value.substr(i));
        if (length > 0) {
            out += value.substr(i, length);
            i += length;
            continue;
        }
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(value[i]));
        out += hex;
        ++i;
    }
    return out + "'";
}

} // namespace console
