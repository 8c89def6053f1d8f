/*
 * Turns the text record of a run into the numbers and the screen text that the models work from.
 * The header and button are split off first, and the remaining records are then walked by two
 * independent cursors, one for numbers read and one for numbers written, each passing over the
 * other's lines. A cursor decodes one record at a time and hands out its values across as many
 * calls as it takes. The first failure sets a lasting flag, after which numbers come back as 0, so
 * a model can run to its end and its caller checks the flag once.
 */
#include "accuracy/transcript.h"
#include "common/bit_cast.h"

#include <cstdint>
#include <algorithm>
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

// The base64 digits' values by character, 64 for none.
struct Base64 {
    unsigned char value[256];
    constexpr Base64() : value()
    {
        // Digit values fill 0 to 63, so 64 is the one bit that no digit sets. The decoder relies
        // on this to find bad characters by OR-ing values together.
        for (int c = 0; c < 256; ++c)
            value[c] = 64;
        const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 64; ++i)
            value[static_cast<unsigned char>(digits[i])] = static_cast<unsigned char>(i);
    }
};
constexpr Base64 base64;

// The bytes of the base64 text, padding and all; false for anything else.
bool decode(std::string_view text, std::vector<unsigned char>& bytes)
{
    // Empty text is a valid record of no bytes; other text must come in groups of four. This also
    // ensures that the look at the last two characters below stays in bounds.
    if (text.empty() || text.size() % 4 != 0) {
        bytes.clear();
        return text.empty();
    }
    const std::size_t padding = text.back() != '=' ? 0 : text[text.size() - 2] == '=' ? 2 : 1;
    bytes.resize(text.size() / 4 * 3);
    const unsigned char* in = reinterpret_cast<const unsigned char*>(text.data());
    unsigned char* out = bytes.data();
    unsigned bad = 0;
    const auto group = [&](unsigned v0, unsigned v1, unsigned v2, unsigned v3) {
        // Errors are gathered rather than tested in each group, so the bytes mean something only
        // when the result is true.
        bad |= v0 | v1 | v2 | v3;
        const unsigned g = v0 << 18 | v1 << 12 | v2 << 6 | v3;
        out[0] = static_cast<unsigned char>(g >> 16);
        out[1] = static_cast<unsigned char>(g >> 8);
        out[2] = static_cast<unsigned char>(g);
        out += 3;
    };
    const unsigned char* const last = in + text.size() - 4;
    for (; in < last; in += 4)
        group(base64.value[in[0]], base64.value[in[1]], base64.value[in[2]], base64.value[in[3]]);
    // The last group stands apart because '=' has the value 64: its padding is replaced by 0 here,
    // while an '=' anywhere else spoils the text. For "AQI=" the values 0, 16, 8, 0 make 0x010200,
    // the bytes 1, 2, 0, and the resize drops the last.
    group(base64.value[in[0]], base64.value[in[1]], padding == 2 ? 0 : base64.value[in[2]],
          padding >= 1 ? 0 : base64.value[in[3]]);
    bytes.resize(bytes.size() - padding);
    return bad < 64;
}

// Appends to out and does not clear it, which lets the text records be joined one after another.
// On failure, out may keep the part already converted.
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
            // Here i is at the x, and both digits must lie inside the text. In "\x41" i is 1 and
            // the size 4, so the digits at 2 and 3 fit and give 4 * 16 + 1 = 65.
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

// The order must match the names and largest values listed in readNote.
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
        // The newline's position counts the two characters of the prefix: for "b n!" it is 4, and
        // the label is the 2 characters from position 2. Without such a line the button is left as
        // it was passed in.
        const std::size_t end = transcript.find('\n');
        if (end == std::string_view::npos)
            return false;
        run.button = transcript.substr(2, end - 2);
        transcript.remove_prefix(end + 1);
    }
    run.records = transcript;
    return true;
}

// Loads the cursor with the next record of its kind; false at the end of the records, at a last
// line without a newline, or at a malformed line.
bool Dialog::refill(char kind, Cursor& c)
{
    const char* const end = records_.data() + records_.size();
    while (c.at < end) {
        const char* p = c.at;
        const char* eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (!eol)
            return false;
        // Moved on before the line is examined, so a line passed over is not scanned again by this
        // cursor.
        c.at = eol + 1;
        const std::string_view line(p, static_cast<std::size_t>(eol - p));
        // A number record is its kind, its type and a space, then for a read one more letter and a
        // space, then base64. For example, "wf AACAPw==" is one written float with bytes 00 00 80
        // 3f, which is 1.
        if (line.size() >= 3 && (line[0] == 'r' || line[0] == 'w') && line[2] == ' ') {
            if (line[0] != kind)
                continue;
            const char type = line[1];
            if (type != 'd' && type != 'f' && type != 'i')
                return false;
            std::string_view digits = line.substr(3);
            char how = 0;
            if (kind == 'r') {
                if (digits.size() < 2 || digits[1] != ' ')
                    return false;
                how = digits[0];
                if (how != 'n' && how != 'z' && how != 'L' && how != 'e' && how != 's')
                    return false;
                digits.remove_prefix(2);
            }
            // Demanding a whole number of values here is what lets take and skipWritten step by 4
            // or 8 bytes without running past the end.
            if (!decode(digits, c.bytes) || c.bytes.size() % (type == 'd' ? 8 : 4) != 0)
                return false;
            c.next = 0;
            c.type = type;
            c.how = how;
            return true;
        }
        const bool other = (line.size() >= 2 && (line[0] == 't' || line[0] == 'b') && line[1] == ' ') || line == "k";
        if (!other)
            return false;
    }
    return false;
}

// Fills count values, drawing on several records if need be and leaving the rest of a record for
// the next call. A failure may come after some values are stored, which is why the vector
// overloads zero the whole vector.
bool Dialog::take(char kind, Cursor& c, char type, double* to, std::size_t count)
{
    if (broken_)
        return false;
    while (count > 0) {
        if (c.next >= c.bytes.size()) {
            if (!refill(kind, c)) {
                broken_ = true;
                return false;
            }
            // Goes back to the test rather than on, since the record just loaded may be empty.
            continue;
        }
        if (c.type != type) {
            broken_ = true;
            return false;
        }
        const std::size_t size = type == 'd' ? 8 : 4;
        // With 5 floats wanted and 12 bytes left, k is min(5, 3) = 3; the other 2 come from the
        // next record.
        const std::size_t k = std::min(count, (c.bytes.size() - c.next) / size);
        const unsigned char* p = c.bytes.data() + c.next;
        // Least significant byte first.
        if (type == 'd') {
            for (std::size_t i = 0; i < k; ++i, p += 8) {
                std::uint64_t bits = 0;
                for (int j = 7; j >= 0; --j)
                    bits = bits << 8 | p[j];
                to[i] = bitwise::cast<double>(bits);
            }
        } else {
            for (std::size_t i = 0; i < k; ++i, p += 4) {
                const std::uint32_t bits = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                                           std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
                // A double holds each float and each 32-bit integer exactly, so one array type
                // serves for all three.
                to[i] = type == 'f' ? static_cast<double>(bitwise::cast<float>(bits))
                                    : static_cast<double>(bitwise::cast<std::int32_t>(bits));
            }
        }
        // Written records carry 0 here, so only reads can set the flag.
        if (c.how == 'L')
            largest_[typeIndex(type)] = true;
        c.next += k * size;
        to += k;
        count -= k;
    }
    return true;
}

double Dialog::read(char type)
{
    double v = 0;
    return take('r', reads_, type, &v, 1) ? v : 0;
}

void Dialog::read(char type, std::vector<double>& to)
{
    if (!take('r', reads_, type, to.data(), to.size()))
        std::fill(to.begin(), to.end(), 0.0);
}

double Dialog::written(char type)
{
    double v = 0;
    return take('w', writes_, type, &v, 1) ? v : 0;
}

void Dialog::written(char type, std::vector<double>& to)
{
    if (!take('w', writes_, type, to.data(), to.size()))
        std::fill(to.begin(), to.end(), 0.0);
}

// Steps over values of whatever type the record has, unlike take, which breaks the run on a type
// mismatch.
void Dialog::skipWritten(std::size_t count)
{
    for (std::size_t i = 0; i < count && !broken_; ++i) {
        // A loop, not a single test, because a refill can load an empty record.
        while (writes_.next >= writes_.bytes.size())
            if (!refill('w', writes_)) {
                broken_ = true;
                return;
            }
        writes_.next += writes_.type == 'd' ? 8 : 4;
    }
}

const std::string& Dialog::text()
{
    if (!joined_) {
        // Set before the scan, so the records are joined once even when an escape proves
        // malformed. Such an escape also breaks the dialog, and numbers asked for afterwards are
        // 0.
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

// The flags gather over the run, so the note tells of the reads made so far. It is empty when none
// is set, which lets callers append it without a test.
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
