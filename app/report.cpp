#include "app/report.h"

#include "common/bit_cast.h"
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
#include <vector>

namespace {

// The transcript, record by record as the console tells them, written
// straight into a buffer that grows ahead of them (and is never cleared
// first). The numbers read or written one after another, with the same
// type (and for reads the same outcome), share one record: their bytes in
// base64, as they come. Linear Eqn at 100 equations reads 10,100 numbers
// and writes 10,300.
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

    void read(int v, console::ReadOutcome how) override
    {
        number('r', 'i', how, static_cast<std::uint32_t>(v), 4);
    }
    void read(float v, console::ReadOutcome how) override { number('r', 'f', how, bitwise::cast<std::uint32_t>(v), 4); }
    void read(double v, console::ReadOutcome how) override { number('r', 'd', how, bitwise::cast<std::uint64_t>(v), 8); }
    void wrote(int v) override { number('w', 'i', std::nullopt, static_cast<std::uint32_t>(v), 4); }
    void wrote(float v) override { number('w', 'f', std::nullopt, bitwise::cast<std::uint32_t>(v), 4); }
    void wrote(double v) override { number('w', 'd', std::nullopt, bitwise::cast<std::uint64_t>(v), 8); }
    void wrote(std::string_view s) override
    {
        // Blanks, tabs and line ends alone only lay the numbers out.
        bool layout = true;
        for (char c : s)
            layout = layout && (c == ' ' || c == '\t' || c == '\n');
        if (layout)
            return;
        if (open_ != Open::text) {
            close();
            put("t ");
            open_ = Open::text;
        }
        char* at = room(4 * s.size());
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
    enum class Open { none, text, numbers };

    // Room for `size` more bytes, with some to spare for a record's end.
    char* room(std::size_t size)
    {
        if (size_ - used_ < size + 8) [[unlikely]] {
            const std::size_t bigger = (size_ + size + 8) * 2;
            std::unique_ptr<char[]> grown(new char[bigger]);
            std::memcpy(grown.get(), buffer_.get(), used_);
            buffer_ = std::move(grown);
            size_ = bigger;
        }
        return buffer_.get() + used_;
    }
    // Ends the record still open: a text, or numbers, whose bytes go in
    // base64 now.
    void close()
    {
        if (open_ == Open::numbers)
            encode();
        if (open_ != Open::none)
            buffer_[used_++] = '\n';
        open_ = Open::none;
    }
    void put(std::string_view s)
    {
        close();
        std::memcpy(room(s.size()), s.data(), s.size());
        used_ += s.size();
    }
    // "rf n BASE64": the record goes on while the numbers are alike. Their
    // bytes wait in `bytes_`, least significant first, until it ends.
    void number(char kind, char type, How how, std::uint64_t bits, int size)
    {
        static const char codes[] = {'n', 'z', 'L', 'e', 's'};
        const char code = how ? codes[static_cast<int>(*how)] : 0;
        if (open_ != Open::numbers || kind_ != kind || type_ != type || code_ != code) [[unlikely]] {
            close();
            char* at = room(8);
            *at++ = kind;
            *at++ = type;
            *at++ = ' ';
            if (code) {
                *at++ = code;
                *at++ = ' ';
            }
            used_ = static_cast<std::size_t>(at - buffer_.get());
            open_ = Open::numbers;
            kind_ = kind;
            type_ = type;
            code_ = code;
        }
        if (bytes_.size() - pending_ < 8) [[unlikely]]
            bytes_.resize(bytes_.size() * 2);
        unsigned char* at = bytes_.data() + pending_;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(at, &bits, 8);
        } else {
            for (int i = 0; i < 8; ++i, bits >>= 8)
                at[i] = static_cast<unsigned char>(bits);
        }
        pending_ += static_cast<std::size_t>(size);
    }
    // The waiting bytes in base64, three to four digits, with its padding.
    void encode()
    {
        const unsigned char* in = bytes_.data();
        const std::size_t whole = pending_ / 3 * 3;
        char* at = room(pending_ / 3 * 4 + 4);
        for (std::size_t i = 0; i < whole; i += 3, at += 4) {
            const std::uint32_t group = std::uint32_t(in[i]) << 16 | std::uint32_t(in[i + 1]) << 8 | in[i + 2];
            at[0] = base64[group >> 18];
            at[1] = base64[group >> 12 & 63];
            at[2] = base64[group >> 6 & 63];
            at[3] = base64[group & 63];
        }
        if (const std::size_t left = pending_ - whole) {
            const std::uint32_t group =
                std::uint32_t(in[whole]) << 16 | (left == 2 ? std::uint32_t(in[whole + 1]) << 8 : 0);
            at[0] = base64[group >> 18];
            at[1] = base64[group >> 12 & 63];
            at[2] = left == 2 ? base64[group >> 6 & 63] : '=';
            at[3] = '=';
            at += 4;
        }
        used_ = static_cast<std::size_t>(at - buffer_.get());
        pending_ = 0;
    }

    static constexpr char base64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

    // A megabyte to start with, which the heaviest dialog does not fill (the
    // pages are only touched as they are written).
    std::unique_ptr<char[]> buffer_{new char[1 << 20]};
    std::size_t size_ = 1 << 20;
    std::size_t used_ = 0;
    Open open_ = Open::none;
    char kind_ = 0, type_ = 0, code_ = 0;
    std::vector<unsigned char> bytes_ = std::vector<unsigned char>(1 << 16);
    std::size_t pending_ = 0;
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
