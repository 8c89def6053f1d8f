#include "app/report.h"

#include "common/bit_cast.h"
#include "common/console.h"
#include "common/fail.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <unistd.h>

namespace {

// The transcript, record by record as the console tells them.
class Transcript : public console::Recorder {
public:
    void starts(const char* label)
    {
        close();
        text_ += "b ";
        text_ += label;
        text_ += '\n';
        started_ = true;
    }
    bool started() const { return started_; }

    // The transcript, its last record ended.
    const std::string& text()
    {
        close();
        return text_;
    }

    void read(int v, console::ReadOutcome how) override
    {
        decimal("ri ", v);
        outcome(how);
    }
    void read(float v, console::ReadOutcome how) override
    {
        bits("rf ", bitwise::cast<std::uint32_t>(v), 8);
        outcome(how);
    }
    void read(double v, console::ReadOutcome how) override
    {
        bits("rd ", bitwise::cast<std::uint64_t>(v), 16);
        outcome(how);
    }
    void wrote(int v) override
    {
        decimal("wi ", v);
        text_ += '\n';
    }
    void wrote(float v) override
    {
        bits("wf ", bitwise::cast<std::uint32_t>(v), 8);
        text_ += '\n';
    }
    void wrote(double v) override
    {
        bits("wd ", bitwise::cast<std::uint64_t>(v), 16);
        text_ += '\n';
    }
    void wrote(std::string_view s) override
    {
        if (!inText_) {
            text_ += "t ";
            inText_ = true;
        }
        static const char hex[] = "0123456789abcdef";
        for (char ch : s) {
            const unsigned char c = static_cast<unsigned char>(ch);
            if (c == '\\') {
                text_ += "\\\\";
            } else if (c == '\n') {
                text_ += "\\n";
            } else if (c == '\t') {
                text_ += "\\t";
            } else if (c >= 0x20 && c < 0x7f) {
                text_ += ch;
            } else {
                text_ += "\\x";
                text_ += hex[c >> 4];
                text_ += hex[c & 15];
            }
        }
    }
    void keyWait() override
    {
        close();
        text_ += "k\n";
        // Nothing comes after the key: the report is complete now, and a
        // signal that ends the wait loses nothing.
        report::finish();
    }

private:
    // Ends a text record still open.
    void close()
    {
        if (inText_) {
            text_ += '\n';
            inText_ = false;
        }
    }
    void decimal(const char* kind, int v)
    {
        close();
        text_ += kind;
        char digits[16];
        const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
        text_.append(digits, end);
    }
    void bits(const char* kind, std::uint64_t v, int digits)
    {
        close();
        text_ += kind;
        static const char hex[] = "0123456789abcdef";
        for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
            text_ += hex[v >> shift & 15];
    }
    void outcome(console::ReadOutcome how)
    {
        static const char codes[] = {'n', 'z', 'L', 'e', 's'};
        text_ += ' ';
        text_ += codes[static_cast<int>(how)];
        text_ += '\n';
    }

    std::string text_ = "calculator-transcript 1\n";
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
