#include "accuracy/transcript.h"
#include "common/bit_cast.h"

#include <cstdint>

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

bool hexBits(std::string_view s, std::size_t digits, std::uint64_t& bits)
{
    if (s.size() != digits)
        return false;
    bits = 0;
    for (char c : s) {
        const int d = hexDigit(c);
        if (d < 0)
            return false;
        bits = bits << 4 | static_cast<std::uint64_t>(d);
    }
    return true;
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
        n.value = bitwise::cast<double>(bits);
        return true;
    case 'f':
        if (!hexBits(value, 8, bits))
            return false;
        n.value = bitwise::cast<float>(static_cast<std::uint32_t>(bits));
        return true;
    case 'i':
        return decimalInt(value, n.value);
    default:
        return false;
    }
}

bool unescape(std::string_view s, std::string& out)
{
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
    while (!transcript.empty()) {
        const std::size_t end = transcript.find('\n');
        if (end == std::string_view::npos)
            return false;
        const std::string_view line = transcript.substr(0, end);
        transcript.remove_prefix(end + 1);
        if (line.substr(0, 2) == "b ") {
            run.button = line.substr(2);
        } else if (line.substr(0, 2) == "t ") {
            if (!unescape(line.substr(2), run.text))
                return false;
        } else if (line == "k") {
            // The key wait: nothing follows it that a model reads.
        } else if (line.size() >= 3 && line[0] == 'r' && line[2] == ' ') {
            const std::string_view rest = line.substr(3);
            const std::size_t space = rest.rfind(' ');
            if (space == std::string_view::npos || space + 2 != rest.size())
                return false;
            Read r;
            r.how = rest[space + 1];
            if (std::string_view("nzLes").find(r.how) == std::string_view::npos)
                return false;
            if (!number(line[1], rest.substr(0, space), r.number))
                return false;
            run.reads.push_back(r);
        } else if (line.size() >= 3 && line[0] == 'w' && line[2] == ' ') {
            Number n;
            if (!number(line[1], line.substr(3), n))
                return false;
            run.writes.push_back(n);
        } else {
            return false;
        }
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
