#include "accuracy/transcript.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace accuracy {

namespace {

// The object's bits as another type of the same size (std::bit_cast, which
// not every C++ library of the web build has).
template <typename To, typename From>
To bitsAs(From v)
{
    static_assert(sizeof(To) == sizeof(From));
    To to;
    std::memcpy(&to, &v, sizeof to);
    return to;
}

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
    const bool ok = eightHex(p, high) && eightHex(p + 8, low);
    bits = static_cast<std::uint64_t>(high) << 32 | low;
    return ok;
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
    // The button comes first, when a dialog ran.
    if (transcript.substr(0, 2) == "b ") {
        const std::size_t end = transcript.find('\n');
        if (end == std::string_view::npos)
            return false;
        run.button = transcript.substr(2, end - 2);
        transcript.remove_prefix(end + 1);
    }
    run.records = transcript;
    return true;
}

bool Dialog::next(char kind, const char*& at, Number& n, char& how)
{
    const char* const end = records_.data() + records_.size();
    while (at < end) {
        const char* p = at;
        // The records of a float or a double have one length.
        if ((p[0] == 'r' || p[0] == 'w') && end - p >= 3 && (p[1] == 'f' || p[1] == 'd') && p[2] == ' ') {
            const bool isDouble = p[1] == 'd';
            const bool read = p[0] == 'r';
            const char* after = p + 3 + (isDouble ? 16 : 8);
            if (end - after < (read ? 3 : 1) || (read ? after[0] != ' ' || after[2] != '\n' : after[0] != '\n'))
                return false;
            at = after + (read ? 3 : 1);
            if (p[0] != kind)
                continue;
            std::uint64_t bits = 0;
            if (!(isDouble ? hexAt<16>(p + 3, bits) : hexAt<8>(p + 3, bits)))
                return false;
            n.type = p[1];
            n.value = isDouble ? bitsAs<double>(bits)
                               : static_cast<double>(bitsAs<float>(static_cast<std::uint32_t>(bits)));
            how = read ? after[1] : 0;
            return !read || how == 'n' || how == 'z' || how == 'L' || how == 'e' || how == 's';
        }
        const char* eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (!eol)
            return false;
        at = eol + 1;
        const std::size_t size = static_cast<std::size_t>(eol - p);
        if (size >= 3 && (p[0] == 'r' || p[0] == 'w') && p[1] == 'i' && p[2] == ' ') {
            if (p[0] != kind)
                continue;
            std::string_view value(p + 3, size - 3);
            how = 0;
            if (kind == 'r') {
                if (value.size() < 3 || value[value.size() - 2] != ' ')
                    return false;
                how = value.back();
                value.remove_suffix(2);
                if (how != 'n' && how != 'z' && how != 'L' && how != 'e' && how != 's')
                    return false;
            }
            n.type = 'i';
            return decimalInt(value, n.value);
        }
        const bool other = (size >= 2 && (p[0] == 't' || p[0] == 'b') && p[1] == ' ') || (size == 1 && p[0] == 'k');
        if (!other)
            return false;
    }
    return false;
}

double Dialog::read(char type)
{
    Number n;
    char how = 0;
    if (broken_ || !next('r', reads_, n, how) || n.type != type) {
        broken_ = true;
        return 0;
    }
    if (how == 'L')
        largest_[typeIndex(type)] = true;
    return n.value;
}

void Dialog::read(char type, std::vector<double>& to)
{
    for (double& v : to)
        v = read(type);
}

double Dialog::written(char type)
{
    Number n;
    char how = 0;
    if (broken_ || !next('w', writes_, n, how) || n.type != type) {
        broken_ = true;
        return 0;
    }
    return n.value;
}

void Dialog::skipWritten(std::size_t count)
{
    Number n;
    char how = 0;
    for (std::size_t i = 0; i < count && !broken_; ++i)
        if (!next('w', writes_, n, how))
            broken_ = true;
}

const std::string& Dialog::text()
{
    if (!joined_) {
        joined_ = true;
        std::string_view rest = records_;
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            const std::string_view line = rest.substr(0, end);
            if (line.substr(0, 2) == "t " && !unescape(line.substr(2), text_))
                broken_ = true;
            if (end == std::string_view::npos)
                break;
            rest.remove_prefix(end + 1);
        }
    }
    return text_;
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
