#include "app/report.h"

#include "common/console.h"
#include "common/fail.h"

#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <unistd.h>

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

// The transcript, record by record as the console tells them. Linear Eqn
// at 100 equations makes some 30,000 records, so each is written straight
// into a buffer that grows ahead of them (and is never cleared first).
class Transcript : public console::Recorder {
public:
    Transcript() { put("calculator-transcript 1\n"); }

    void starts(const char* label)
    {
        put("b ");
        put(label);
        put("\n");
        started_ = true;
    }
    bool started() const { return started_; }

    // The transcript, its last record ended, as a C string.
    const char* text()
    {
        close();
        *room(1) = '\0';
        return buffer_.get();
    }

    void read(int v, console::ReadOutcome how) override { decimal('r', v, how); }
    void read(float v, console::ReadOutcome how) override { bits<8>('r', 'f', bitsAs<std::uint32_t>(v), how); }
    void read(double v, console::ReadOutcome how) override { bits<16>('r', 'd', bitsAs<std::uint64_t>(v), how); }
    void wrote(int v) override { decimal('w', v, std::nullopt); }
    void wrote(float v) override { bits<8>('w', 'f', bitsAs<std::uint32_t>(v), std::nullopt); }
    void wrote(double v) override { bits<16>('w', 'd', bitsAs<std::uint64_t>(v), std::nullopt); }
    void wrote(std::string_view s) override
    {
        // Blanks, tabs and line ends alone only lay the numbers out.
        bool layout = true;
        for (char c : s)
            layout = layout && (c == ' ' || c == '\t' || c == '\n');
        if (layout)
            return;
        char* at = room(4 * s.size() + 2);
        if (!inText_) {
            *at++ = 't';
            *at++ = ' ';
            inText_ = true;
        }
        static const char hex[] = "0123456789abcdef";
        for (char ch : s) {
            const unsigned char c = static_cast<unsigned char>(ch);
            if (c >= 0x20 && c < 0x7f && c != '\\') {
                *at++ = ch;
            } else if (c == '\\' || c == '\n' || c == '\t') {
                *at++ = '\\';
                *at++ = c == '\n' ? 'n' : c == '\t' ? 't' : '\\';
            } else {
                *at++ = '\\';
                *at++ = 'x';
                *at++ = hex[c >> 4];
                *at++ = hex[c & 15];
            }
        }
        used_ = static_cast<std::size_t>(at - buffer_.get());
    }
    void keyWait() override
    {
        put("k\n");
        // Nothing comes after the key: the report is complete now, and a
        // signal that ends the wait loses nothing.
        report::finish();
    }

private:
    using How = std::optional<console::ReadOutcome>;

    // Room for `size` more bytes, with one to spare for the end of a text.
    char* room(std::size_t size)
    {
        if (size_ - used_ < size + 1) [[unlikely]] {
            const std::size_t bigger = (size_ + size + 1) * 2;
            std::unique_ptr<char[]> grown(new char[bigger]);
            std::memcpy(grown.get(), buffer_.get(), used_);
            buffer_ = std::move(grown);
            size_ = bigger;
        }
        return buffer_.get() + used_;
    }
    void close()
    {
        if (inText_) {
            buffer_[used_++] = '\n';
            inText_ = false;
        }
    }
    void put(std::string_view s)
    {
        close();
        std::memcpy(room(s.size()), s.data(), s.size());
        used_ += s.size();
    }
    // "rd HEX HOW", "wi DECIMAL" and the others.
    void decimal(char kind, int v, How how)
    {
        close();
        char* at = room(24);
        at[0] = kind;
        at[1] = 'i';
        at[2] = ' ';
        finish(std::to_chars(at + 3, at + 16, v).ptr, how);
    }
    // The bits as hexadecimal digits, most significant first: each nibble
    // spread to a byte of its own, then made a digit, eight at a time.
    template <int Digits>
    void bits(char kind, char type, std::uint64_t v, How how)
    {
        close();
        char* at = room(24);
        at[0] = kind;
        at[1] = type;
        at[2] = ' ';
        for (int half = Digits / 8 - 1; half >= 0; --half, v >>= 32) {
            std::uint64_t x = v & 0xFFFFFFFF;
            x = (x | x << 16) & 0x0000FFFF0000FFFF;
            x = (x | x << 8) & 0x00FF00FF00FF00FF;
            x = (x | x << 4) & 0x0F0F0F0F0F0F0F0F;
            // 0 to 9 become '0' to '9', 10 to 15 'a' to 'f'.
            x = x + 0x3030303030303030 + (((x + 0x0606060606060606) >> 4) & 0x0101010101010101) * 0x27;
            // The first digit in the highest byte: stored in memory first.
            if constexpr (std::endian::native == std::endian::little)
                x = __builtin_bswap64(x);
            std::memcpy(at + 3 + 8 * half, &x, 8);
        }
        finish(at + 3 + Digits, how);
    }
    void finish(char* end, How how)
    {
        static const char codes[] = {'n', 'z', 'L', 'e', 's'};
        if (how) {
            *end++ = ' ';
            *end++ = codes[static_cast<int>(*how)];
        }
        *end++ = '\n';
        used_ = static_cast<std::size_t>(end - buffer_.get());
    }

    // A megabyte to start with, which the heaviest dialog does not fill (the
    // pages are only touched as they are written).
    std::unique_ptr<char[]> buffer_{new char[1 << 20]};
    std::size_t size_ = 1 << 20;
    std::size_t used_ = 0;
    bool inText_ = false;
    bool started_ = false;
};

// Made by enable and never destroyed, so that the end of the run finds it
// whatever the order in which static objects go.
Transcript* transcript = nullptr;
bool finished = false;

// Writes all of the text on standard error; false when a write fails.
bool writeError(const std::string& text)
{
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(STDERR_FILENO, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

namespace report {

void enable()
{
    if (transcript)
        return;
    transcript = new Transcript;
    console::record(transcript);
}

void dialogStarts(const char* label)
{
    if (transcript)
        transcript->starts(label);
}

bool finish()
{
    if (!transcript || finished || !transcript->started())
        return true;
    finished = true;
    console::record(nullptr);
    // The dialog's output first, so that on a terminal the report follows it.
    console::flush();
    std::string lines, why;
    if (!reference(transcript->text(), lines, why)) {
        console::warn("no accuracy report: " + why);
        return true;
    }
    return writeError(lines);
}

} // namespace report
