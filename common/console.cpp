// The console: standard input read through a buffer of its own, numbers
// taken from it by the rules of common/console.h, and numbers and text
// written through the output buffer of common/output_buffer.h. The
// conversions between digits and values are common/number_text.h's. The key
// wait (common/keywait.h) is here too; on a terminal it is the one the
// application hands over.
#include "common/console.h"

#include "common/byte_order.h"
#include "common/fail.h"
#include "common/keywait.h"
#include "common/number_text.h"
#include "common/output_buffer.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <unistd.h>
#include <utility>

namespace {

// The bytes the console reads, a buffer's worth at a time.
class Input {
public:
    explicit Input(console::Source& source) : source_(source) {}
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // The bytes not yet taken, [next, end): none at all when next is end.
    const char* next = buffer_;
    const char* end = buffer_;

    // Called when none are left: the bytes written so far must be seen
    // before the program waits for more input, so standard output is
    // written out first. False at the end of input.
    bool refill()
    {
        console::flush();
        const std::size_t got = source_.supply(buffer_, sizeof buffer_);
        next = buffer_;
        end = buffer_ + got;
        return got > 0;
    }

    // Everything not yet taken, up to the end of input.
    std::string rest()
    {
        std::string all(next, end);
        while (refill())
            all.append(next, end);
        next = end;
        return all;
    }

private:
    console::Source& source_;
    char buffer_[1 << 14];
};

// The bytes an Input holds once it has been refilled from `at` on.
struct Buffered {
    const char* next;
    const char* end;
};

Buffered refill(Input& in, const char* at)
{
    in.next = at;
    in.refill();
    return {in.next, in.end};
}

// The read position while one read goes on, kept apart from the Input so
// that it can stay in registers (nothing takes its address); handed back
// by done().
class Cursor {
public:
    explicit Cursor(Input& in) : in_(in), next_(in.next), end_(in.end) {}

    // The byte at the read position, 0 to 255, or -1 at the end of input.
    int peek()
    {
        if (next_ == end_) {
            const Buffered w = refill(in_, next_);
            next_ = w.next;
            end_ = w.end;
            if (next_ == end_)
                return -1;
        }
        return static_cast<unsigned char>(*next_);
    }
    // Moves past the byte that peek gave.
    void take() { ++next_; }
    void done() { in_.next = next_; }

    // The bytes there without a refill, from the read position on.
    const char* here() const { return next_; }
    std::size_t buffered() const { return static_cast<std::size_t>(end_ - next_); }
    void moveTo(const char* p) { next_ = p; }

private:
    Input& in_;
    const char* next_;
    const char* end_;
};

class DescriptorSource : public console::Source {
public:
    explicit DescriptorSource(int fd) : fd_(fd) {}
    // A read that fails ends the input, as the end of the file does.
    std::size_t supply(char* to, std::size_t most) override
    {
        ssize_t got;
        do
            got = ::read(fd_, to, most);
        while (got < 0 && errno == EINTR);
        return got > 0 ? static_cast<std::size_t>(got) : 0;
    }

private:
    int fd_;
};

class TextSource : public console::Source {
public:
    explicit TextSource(std::string_view text) : text_(text) {}
    std::size_t supply(char* to, std::size_t most) override
    {
        const std::size_t n = std::min(most, text_.size());
        std::memcpy(to, text_.data(), n);
        text_.remove_prefix(n);
        return n;
    }

private:
    std::string_view text_;
};

Input& standardInput()
{
    static DescriptorSource descriptor(STDIN_FILENO);
    static Input* const input = new Input(descriptor);
    return *input;
}

// Where the console reads and writes: standard input and output, or a
// Redirect's in their place; and what its reads have met.
struct ConsoleStreams {
    Input* input;
    OutputBuffer* output;
    console::ReadState state;
};

ConsoleStreams active{&standardInput(), &standardOutput(), {}};

// Told of every read and write while set (console::record).
console::Recorder* recorder = nullptr;

bool isSpace(int c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// What every read does first, as the standard stream's sentry: after a
// failure or the end of input it fails and takes nothing; otherwise it skips
// white space, and fails at the end of input. True when a character is
// there to read; false, with how it ended, when not.
[[gnu::always_inline]] inline bool startRead(Cursor& at, console::ReadOutcome& how)
{
    if (active.state.failed || active.state.ended) {
        active.state.failed = true;
        how = console::ReadOutcome::skipped;
        return false;
    }
    int c;
    while (isSpace(c = at.peek()))
        at.take();
    if (c < 0) {
        active.state.failed = true;
        active.state.ended = true;
        how = console::ReadOutcome::ended;
        return false;
    }
    return true;
}

// A person at a terminal who types "2,5" for two and a half, or "1,2"
// where a prompt asks for "a,b", is told, on standard error, that the
// number ended at the comma, and how to write either; standard output stays
// as it is. Once a run at most: the next read fails at the comma, and no
// read after a failure takes anything.
void hintAtComma()
{
    if (console::readsStandardInput() && isatty(STDIN_FILENO))
        console::warn("a number ends at ','; write decimals with a point (2.5) and separate numbers with blanks (1 2)");
}

// What every number's read does last, given the character it stopped at
// (-1 at the end of input), after a digit or not.
[[gnu::always_inline]] inline void endRead(Cursor& at, int stop, bool afterDigit)
{
    at.done();
    if (stop < 0)
        active.state.ended = true;
    else if (stop == ',' && afterDigit)
        hintAtComma();
}

// Takes a '+' or a '-' at the read position; true for '-'. c is the
// character there, and then the one after the sign.
[[gnu::always_inline]] inline bool takeSign(Cursor& at, int& c)
{
    if (c != '+' && c != '-')
        return false;
    const bool negative = c == '-';
    at.take();
    c = at.peek();
    return negative;
}

// Counts of places, which a reply of endless digits may make as large as it
// likes: they stop growing here, far beyond any exponent that matters.
constexpr long long countLimit = 1'000'000'000'000;

long long counted(long long n)
{
    return n < countLimit ? n + 1 : n;
}

// The digits at p, up to eight of them, all at once: each byte of the
// eight loaded at p tested and the first that is no digit found without a
// branch, then the digits before it turned into their value by three
// multiplications. The first byte is the lowest of the eight, on every
// processor.
struct Digits {
    std::uint64_t value;
    int length;  // 8 when all eight were digits: more may follow
};

[[gnu::always_inline]] inline Digits eightDigits(const char* p)
{
    const std::uint64_t w = loadLowFirst(p);
    constexpr std::uint64_t high = 0xF0F0F0F0F0F0F0F0;
    constexpr std::uint64_t zeros = 0x3030303030303030;
    // A byte is a digit when it is 0x30 to 0x39: its high half 3, and still
    // 3 with 6 added. (A carry out of a byte of 0xFA or more goes into the
    // byte after it, past the first that is no digit.)
    const std::uint64_t other = ((w & high) ^ zeros) | (((w + 0x0606060606060606) & high) ^ zeros);
    const int length = other ? std::countr_zero(other) / 8 : 8;
    if (length == 0)
        return {0, 0};
    // The digits at the top, zeros below them.
    std::uint64_t x = (w - zeros) << (8 * (8 - length));
    x = x * 10 + (x >> 8);
    x = (((x & 0x000000FF000000FF) * (100 + (1000000ull << 32))) +
         (((x >> 16) & 0x000000FF000000FF) * (1 + (10000ull << 32)))) >>
        32;
    return {x & 0xFFFFFFFF, length};
}

// The number a person types, "-12.5" or "1000", read in one go when it
// lies whole in the buffer with the character after it: at most seven
// digits before the point and seven after it, no exponent, and a value
// exactValue makes. Anything else is left to scanFloat, from the same
// place. The scan alone, a character at a time, shows in a whole run of
// Linear Eqn at 100 equations (10,100 numbers read) against a trivial run
// (bench/choices.md has the figures and the command that makes them).
template <typename T>
bool readShort(Cursor& at, T& v)
{
    // A sign, seven digits, a point and the eight bytes after it.
    constexpr std::size_t longest = 17;
    if (at.buffered() < longest)
        return false;
    const char* p = at.here();
    const bool negative = *p == '-';
    p += *p == '-' || *p == '+';
    const Digits whole = eightDigits(p);
    if (whole.length == 8)
        return false;
    p += whole.length;
    std::uint64_t digits = whole.value;
    int fraction = 0;
    if (*p == '.') {
        const Digits part = eightDigits(p + 1);
        if (part.length == 8 || whole.length + part.length == 0)
            return false;
        static constexpr std::uint64_t scale[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
        digits = digits * scale[part.length] + part.value;
        fraction = part.length;
        p += 1 + part.length;
    } else if (whole.length == 0) {
        return false;
    }
    const int stop = static_cast<unsigned char>(*p);
    if (stop == 'e' || stop == 'E' || !numbertext::exactValue(negative, digits, -fraction, v))
        return false;
    at.moveTo(p);
    endRead(at, stop, p[-1] != '.');
    return true;
}

// A float or a double: an optional sign; digits, with at most one '.'
// among them; then, once there has been a digit, an 'e' or 'E' with an
// optional sign and digits. The number is what strtod makes of the
// characters taken: none at all (a sign or a point alone), or an 'e' with
// no digit after it, store 0 and fail. (Apart from readFloat, which reads
// short numbers without the room a long one takes.)
template <typename T>
[[gnu::noinline]] console::ReadOutcome scanFloat(T& v)
{
    Cursor at(*active.input);
    numbertext::Decimal d;
    int c = at.peek();
    const bool negative = takeSign(at, c);
    // The digits go into d; their count and the value of the first 19 stay
    // here while the characters come.
    int count = 0;
    std::uint64_t leading = 0;
    bool dropped = false;
    bool mantissa = false;
    bool point = false;
    bool afterDigit = false;
    long long whole = 0;  // places before the point, from the first significant digit
    long long zeros = 0;  // zeros after the point before the first significant digit
    for (;; at.take(), c = at.peek()) {
        const unsigned digit = static_cast<unsigned>(c - '0');
        if (digit < 10) {
            mantissa = true;
            afterDigit = true;
            if (digit == 0 && count == 0) {
                if (point)
                    zeros = counted(zeros);
                continue;
            }
            if (count < numbertext::Decimal::maxDigits) {
                if (count < 19)
                    leading = leading * 10 + digit;
                d.digits[count++] = static_cast<char>(c);
            } else if (digit != 0) {
                dropped = true;
            }
            if (!point)
                whole = counted(whole);
        } else if (c == '.' && !point) {
            point = true;
            afterDigit = false;
        } else {
            break;
        }
    }
    long long exponent = whole > 0 ? whole : -zeros;
    bool complete = mantissa;
    if ((c == 'e' || c == 'E') && mantissa) {
        at.take();
        c = at.peek();
        const bool below = takeSign(at, c);
        long long written = 0;
        complete = false;
        for (unsigned digit; (digit = static_cast<unsigned>(c - '0')) < 10; at.take(), c = at.peek()) {
            complete = true;
            if (written < countLimit)
                written = written * 10 + digit;
        }
        afterDigit = complete;
        exponent += below ? -written : written;
    }
    constexpr long long largest = numbertext::Decimal::largestExponent;
    d.negative = negative;
    d.count = count;
    d.dropped = dropped;
    d.exponent = std::clamp(exponent, -largest, largest);
    d.leading = leading;

    console::ReadOutcome how = console::ReadOutcome::number;
    if (!complete) {
        v = 0;
        active.state.failed = true;
        how = console::ReadOutcome::noNumber;
    } else if (!numbertext::toValue(d, v)) {
        v = negative ? -std::numeric_limits<T>::max() : std::numeric_limits<T>::max();
        active.state.failed = true;
        how = console::ReadOutcome::largest;
    }
    endRead(at, c, afterDigit);
    return how;
}

template <typename T>
console::ReadOutcome readFloat(T& v)
{
    Cursor at(*active.input);
    console::ReadOutcome how;
    if (!startRead(at, how)) {
        at.done();
        return how;
    }
    if (readShort(at, v))
        return console::ReadOutcome::number;
    at.done();
    return scanFloat(v);
}

// An int: an optional sign and decimal digits, every one of them taken. No
// digit stores 0 and fails; a number beyond the int range stores the
// largest int of its sign and fails.
console::ReadOutcome readInt(int& v)
{
    Cursor at(*active.input);
    console::ReadOutcome how;
    if (!startRead(at, how)) {
        at.done();
        return how;
    }
    int c = at.peek();
    const bool negative = takeSign(at, c);
    // The digits' value while it stays below 2^32, beyond every int.
    std::uint64_t magnitude = 0;
    bool digits = false;
    for (unsigned digit; (digit = static_cast<unsigned>(c - '0')) < 10; at.take(), c = at.peek()) {
        digits = true;
        if (magnitude < (std::uint64_t(1) << 32))
            magnitude = magnitude * 10 + digit;
    }
    const std::uint64_t largest = negative ? std::uint64_t(1) << 31 : std::numeric_limits<int>::max();
    how = console::ReadOutcome::number;
    if (!digits) {
        v = 0;
        active.state.failed = true;
        how = console::ReadOutcome::noNumber;
    } else if (magnitude > largest) {
        v = negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
        active.state.failed = true;
        how = console::ReadOutcome::largest;
    } else {
        // In 64 bits, where -2^31 needs no care.
        const std::int64_t value = static_cast<std::int64_t>(magnitude);
        v = static_cast<int>(negative ? -value : value);
    }
    endRead(at, c, digits);
    return how;
}

// A double in the standard stream's default format.
void writeGeneral6(double v)
{
    OutputBuffer& out = *active.output;
    out.commit(numbertext::general6(v, out.reserve(numbertext::maxLength)));
}

// The key wait on a terminal, as the application handed it over.
console::TerminalKeyWait terminalKeyWait = nullptr;

} // namespace

namespace console {

int writeError()
{
    return standardOutput().firstError();
}

bool readsStandardInput()
{
    return active.input == &standardInput();
}

void read(int& v)
{
    const ReadOutcome how = readInt(v);
    if (recorder) [[unlikely]]
        recorder->read(v, how);
}

void read(float& v)
{
    const ReadOutcome how = readFloat(v);
    if (recorder) [[unlikely]]
        recorder->read(v, how);
}

void read(double& v)
{
    const ReadOutcome how = readFloat(v);
    if (recorder) [[unlikely]]
        recorder->read(v, how);
}

int readCharacter()
{
    Cursor at(*active.input);
    const int c = at.peek();
    if (c >= 0)
        at.take();
    at.done();
    return c;
}

void setTerminalKeyWait(TerminalKeyWait wait)
{
    terminalKeyWait = wait;
}

int waitKey()
{
    flush();
    if (recorder)
        recorder->keyWait();
    // On a terminal, wait for a fresh key press: anything left over from the
    // last typed line does not count as the key.
    if (readsStandardInput() && terminalKeyWait) {
        if (std::optional<int> key = terminalKeyWait())
            return *key;
    }
    // Not a terminal: take one character of what the dialogs read, whatever
    // their reads have met.
    return readCharacter();
}

ReadState readState()
{
    return active.state;
}

void text(std::string_view s)
{
    if (recorder) [[unlikely]]
        recorder->wrote(s);
    OutputBuffer& out = *active.output;
    const std::size_t n = s.size();
    if (n > OutputBuffer::size)
        return out.put(s.data(), n);
    char* at = out.reserve(n);
    // A character or two as a rule: copied here rather than by a call.
    for (std::size_t i = 0; i < n; ++i)
        at[i] = s[i];
    out.commit(at + n);
}

void text(char c)
{
    if (recorder) [[unlikely]]
        recorder->wrote(std::string_view(&c, 1));
    OutputBuffer& out = *active.output;
    char* at = out.reserve(1);
    *at = c;
    out.commit(at + 1);
}

void line(std::string_view s)
{
    text(s);
    endline();
}

void endline()
{
    text('\n');
}

void number(double v)
{
    if (recorder) [[unlikely]]
        recorder->wrote(v);
    writeGeneral6(v);
}

void number(float v)
{
    if (recorder) [[unlikely]]
        recorder->wrote(v);
    writeGeneral6(v);
}

void number(int v)
{
    if (recorder) [[unlikely]]
        recorder->wrote(v);
    OutputBuffer& out = *active.output;
    out.commit(numbertext::decimal(v, out.reserve(numbertext::maxLength)));
}

bool flush()
{
    return active.output->flush();
}

Recorder* record(Recorder* r)
{
    return std::exchange(recorder, r);
}

Recorder* recording()
{
    return recorder;
}

// What a Redirect puts in place of the console's streams (the bytes to read,
// and the output kept or dropped), with the streams it stands in for, put
// back when it goes.
struct Redirect::Replacement {
    Replacement(std::string_view text, Source* given, bool keepOutput)
        : text(text), input(given ? *given : this->text), output(keepOutput ? &kept : nullptr)
    {
    }
    TextSource text;
    Input input;
    std::string kept;
    OutputBuffer output;
    ConsoleStreams previous = active;
};

Redirect::Redirect(std::string_view input, bool keepOutput)
    : Redirect(std::make_unique<Replacement>(input, nullptr, keepOutput))
{
}

Redirect::Redirect(Source& input, bool keepOutput) : Redirect(std::make_unique<Replacement>("", &input, keepOutput)) {}

Redirect::Redirect(std::unique_ptr<Replacement> replacement) : replacement_(std::move(replacement))
{
    active = {&replacement_->input, &replacement_->output, {}};
}

Redirect::~Redirect()
{
    active = replacement_->previous;
}

std::string Redirect::output()
{
    replacement_->output.flush();
    return std::exchange(replacement_->kept, {});
}

std::string Redirect::unread()
{
    return replacement_->input.rest();
}

} // namespace console
