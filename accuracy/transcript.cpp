#include "accuracy/transcript.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace accuracy {

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The eight hexadecimal digits at p, in lower case as the program writes
// them, most significant first: all eight bytes at once, each made a nibble
// ('0' to '9' keep their low four bits, 'a' to 'f' theirs plus 9), then the
// nibbles packed. They are digits when writing the value back gives the
// same bytes.
bool eightHex(const char* p, std::uint32_t& bits)
{
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    if constexpr (std::endian::native == std::endian::little)
        w = __builtin_bswap64(w);
    const std::uint64_t nibbles = (w & 0x0F0F0F0F0F0F0F0F) + ((w >> 6) & 0x0101010101010101) * 9;
    const std::uint64_t written =
        (nibbles & 0x0F0F0F0F0F0F0F0F) + 0x3030303030303030 +
        ((((nibbles & 0x0F0F0F0F0F0F0F0F) + 0x0606060606060606) >> 4) & 0x0101010101010101) * 0x27;
    std::uint64_t x = nibbles & 0x0F0F0F0F0F0F0F0F;
    x = (x | x >> 4) & 0x00FF00FF00FF00FF;
    x = (x | x >> 8) & 0x0000FFFF0000FFFF;
    x = (x | x >> 16) & 0x00000000FFFFFFFF;
    bits = static_cast<std::uint32_t>(x);
    return written == w;
}

// DIGITS (8 or 16) hexadecimal digits at p.
template <int Digits>
bool hexAt(const char* p, std::uint64_t& bits)
{
    std::uint32_t high = 0, low = 0;
    if (Digits == 8) {
        const bool ok = eightHex(p, low);
        bits = low;
        return ok;
    }
    const bool ok = eightHex(p, high) & eightHex(p + 8, low);
    bits = static_cast<std::uint64_t>(high) << 32 | low;
    return ok;
}

bool hexBits(std::string_view s, std::size_t digits, std::uint64_t& bits)
{
    if (s.size() != digits)
        return false;
    return digits == 16 ? hexAt<16>(s.data(), bits) : hexAt<8>(s.data(), bits);
}

bool decimalInt(std::string_view s, double& value)
{
    const bool negative = !s.empty() && s[0] == '-';
    if (negative)
        s.remove_prefix(1);
    if (s.empty() || s.size() > 10)
        return false;
    long long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    if (negative)
        v = -v;
    if (v < -2147483648LL || v > 2147483647LL)
        return false;
    value = static_cast<double>(v);
    return true;
}

// "d HEX", "f HEX" or "i DECIMAL": the type and the number.
bool number(char type, std::string_view value, Number& n)
{
    n.type = type;
    std::uint64_t bits = 0;
    switch (type) {
    case 'd':
        if (!hexBits(value, 16, bits))
            return false;
        n.value = std::bit_cast<double>(bits);
        return true;
    case 'f':
        if (!hexBits(value, 8, bits))
            return false;
        n.value = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        return true;
    case 'i':
        return decimalInt(value, n.value);
    default:
        return false;
    }
}

bool unescape(std::string_view s, std::string& out)
{
    if (s.find('\\') == std::string_view::npos) {
        out.append(s);
        return true;
    }
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        if (++i >= s.size())
            return false;
        switch (s[i]) {
        case '\\': out += '\\'; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'x': {
            if (i + 2 >= s.size())
                return false;
            const int h = hexDigit(s[i + 1]);
            const int l = hexDigit(s[i + 2]);
            if (h < 0 || l < 0)
                return false;
            out += static_cast<char>(h * 16 + l);
            i += 2;
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

int typeIndex(char type)
{
    return type == 'd' ? 0 : type == 'f' ? 1 : 2;
}

} // namespace

bool parse(std::string_view transcript, Run& run)
{
    constexpr std::string_view header = "calculator-transcript 1\n";
    if (transcript.substr(0, header.size()) != header)
        return false;
    transcript.remove_prefix(header.size());
    // A number's record is 12 bytes at least: room for as many as could be.
    run.reads.reserve(transcript.size() / 24);
    run.writes.reserve(transcript.size() / 24);
    const char* p = transcript.data();
    const char* const end = p + transcript.size();
    while (p < end) {
        // The records of a float or a double have one length: read in place.
        if (end - p >= 22 && (p[0] == 'r' || p[0] == 'w') && (p[1] == 'f' || p[1] == 'd') && p[2] == ' ') {
            const bool isDouble = p[1] == 'd';
            const char* after = p + 3 + (isDouble ? 16 : 8);
            const bool read = p[0] == 'r';
            if (read ? after[0] == ' ' && after[2] == '\n' : after[0] == '\n') {
                std::uint64_t bits = 0;
                if (!(isDouble ? hexAt<16>(p + 3, bits) : hexAt<8>(p + 3, bits)))
                    return false;
                Number n;
                n.type = p[1];
                n.value = isDouble ? std::bit_cast<double>(bits)
                                   : static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
                if (read) {
                    const char how = after[1];
                    if (how != 'n' && how != 'z' && how != 'L' && how != 'e' && how != 's')
                        return false;
                    run.reads.push_back({n, how});
                    p = after + 3;
                } else {
                    run.writes.push_back(n);
                    p = after + 1;
                }
                continue;
            }
        }
        const char* eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (!eol)
            return false;
        const std::size_t size = static_cast<std::size_t>(eol - p);
        const char kind = p[0];
        if (size >= 3 && (kind == 'r' || kind == 'w') && p[2] == ' ') {
            // "rd HEX HOW", "wf HEX", "ri DECIMAL HOW"...
            std::size_t valueSize = size - 3;
            char how = 0;
            if (kind == 'r') {
                if (valueSize < 3 || p[size - 2] != ' ')
                    return false;
                how = p[size - 1];
                if (how != 'n' && how != 'z' && how != 'L' && how != 'e' && how != 's')
                    return false;
                valueSize -= 2;
            }
            Number n;
            if (!number(p[1], std::string_view(p + 3, valueSize), n))
                return false;
            if (kind == 'r')
                run.reads.push_back({n, how});
            else
                run.writes.push_back(n);
        } else if (size >= 2 && kind == 't' && p[1] == ' ') {
            if (!unescape(std::string_view(p + 2, size - 2), run.text))
                return false;
        } else if (size >= 2 && kind == 'b' && p[1] == ' ') {
            run.button.assign(p + 2, size - 2);
        } else if (size != 1 || kind != 'k') {
            // ("k", the key wait: nothing follows it that a model reads.)
            return false;
        }
        p = eol + 1;
    }
    return true;
}

double Dialog::read(char type)
{
    if (nextRead_ >= run_.reads.size() || run_.reads[nextRead_].number.type != type) {
        broken_ = true;
        return 0;
    }
    const Read& r = run_.reads[nextRead_++];
    if (r.how == 'L')
        largest_[typeIndex(type)] = true;
    return r.number.value;
}

double Dialog::written(char type)
{
    if (nextWrite_ >= run_.writes.size() || run_.writes[nextWrite_].type != type) {
        broken_ = true;
        return 0;
    }
    return run_.writes[nextWrite_++].value;
}

void Dialog::read(char type, std::vector<double>& to)
{
    for (double& v : to)
        v = read(type);
}

void Dialog::written(char type, std::vector<double>& to)
{
    const std::size_t n = to.size();
    if (n > writesLeft()) {
        broken_ = true;
        return;
    }
    const Number* w = run_.writes.data() + nextWrite_;
    for (std::size_t i = 0; i < n; ++i) {
        if (w[i].type != type)
            broken_ = true;
        to[i] = w[i].value;
    }
    nextWrite_ += n;
}

void Dialog::skipWritten(std::size_t count)
{
    if (count > writesLeft()) {
        broken_ = true;
        nextWrite_ = run_.writes.size();
        return;
    }
    nextWrite_ += count;
}

std::string Dialog::readNote() const
{
    static const char* const names[] = {"double", "float", "int"};
    static const char* const largest[] = {"1.79769e+308", "3.40282e+38", "2147483647"};
    std::string note;
    for (int i = 0; i < 3; ++i) {
        if (!largest_[i])
            continue;
        note += std::string("; a number typed beyond the range of ") + (i == 2 ? "an " : "a ") + names[i] +
                " was read as its largest value, " + largest[i] + " with its sign";
    }
    return note;
}

} // namespace accuracy
