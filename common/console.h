// The console of the dialogs: the prompts and numbers they write on
// standard output and the numbers they read from standard input. The
// dialogs read and write through nothing else.
//
// Reading, as the standard stream's formatted extraction in the classic
// locale reads an int, a float or a double: leading white space, blank lines
// included, is skipped, and a read stops at the first character that cannot
// continue the number, leaving it for the next read. A reply from which no
// number can be formed stores 0 and fails the input; a number beyond the
// type's range stores the type's largest value of that sign and fails it
// too; at the end of input, or once the input has failed, a read takes
// nothing and leaves its variable as it was. A number's read takes the same
// small room whatever its length.
//
// Writing numbers: the standard stream's default format (at most six
// significant digits, general notation), "inf" and "-inf", "nan" for every
// not-a-number whatever its sign bit, "-0" for a negative zero; a float is
// written as its value widened to double.
//
// Standard output is written out when its bytes must be seen: before the
// program waits for standard input, before the key wait and at the end of
// the run (app/streams.cpp); otherwise only when its buffer is full.
//
// The rest of the namespace console, each in a header of its own concern:
// common/fail.h, the one way to end with a message (and a warning on the
// way); common/keywait.h, the key wait a dialog ends with; and
// common/signal_watch.h, the signals watched while a part of the program
// holds the terminal in a state of its own.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace console {

// The errno of the first write to standard output that failed; 0 while
// none has.
int writeError();

// True while the console reads the program's standard input, false while a
// Redirect (below) hands it other bytes.
bool readsStandardInput();

// --- Reading ---------------------------------------------------------------

void read(int& v);
void read(float& v);
void read(double& v);

// Reads the values in order, as read(v) one after the other.
template <typename First, typename Second, typename... Rest>
void read(First& first, Second& second, Rest&... rest)
{
    read(first);
    read(second, rest...);
}

// Takes one character of the input, whatever the reads have left, and
// returns its code (0 to 255), or -1 at the end of input. For the key wait
// away from a terminal.
int readCharacter();

// What the reads have met so far: `failed` once a reply formed no number or
// one beyond its type's range, or a read found the input ended or failed;
// `ended` once a read ran into the end of input.
struct ReadState {
    bool failed = false;
    bool ended = false;
    bool operator==(const ReadState&) const = default;
};
ReadState readState();

// --- Writing ---------------------------------------------------------------

// Writes the text as it stands, no end of line.
void text(std::string_view s);
void text(char c);
// Writes the text, then an end of line.
void line(std::string_view s);
void endline();

void number(double v);
// Written as its value widened to double.
void number(float v);
void number(int v);

// Writes out what standard output holds; false once a write to it has
// failed (writeError says why).
bool flush();

// --- Prompts ---------------------------------------------------------------

// Writes the prompt and an end of line, then reads the values in order.
template <typename... T>
void ask(std::string_view prompt, T&... values)
{
    line(prompt);
    read(values...);
}

// Writes the prompt and an end of line, then reads one value of type T,
// which stays 0 when the read takes nothing.
template <typename T>
T ask(std::string_view prompt)
{
    T value{};
    ask(prompt, value);
    return value;
}

// Writes the prompt with no end of line, then reads the values in order.
template <typename... T>
void askInline(std::string_view prompt, T&... values)
{
    text(prompt);
    read(values...);
}

// --- A record of the run ----------------------------------------------------

// What one read did: formed a number; formed none (stored 0); met a number
// beyond its type's range (stored the type's largest value of that sign);
// met the end of input before any number; or took nothing because an
// earlier read had failed or met the end. The last three leave the
// variable as it was; every one but the first fails the input.
enum class ReadOutcome { number, noNumber, largest, ended, skipped };

// Told of every number the console reads and every number and text it
// writes, in order, and of the key wait, while one is set: the record of
// the run behind the accuracy report. Nothing is told while none is set,
// which costs the console one test of a pointer per read and write.
class Recorder {
public:
    virtual ~Recorder() = default;
    // The variable as the read left it.
    virtual void read(int v, ReadOutcome how) = 0;
    virtual void read(float v, ReadOutcome how) = 0;
    virtual void read(double v, ReadOutcome how) = 0;
    virtual void wrote(int v) = 0;
    virtual void wrote(float v) = 0;
    virtual void wrote(double v) = 0;
    virtual void wrote(std::string_view text) = 0;
    // The key wait, once standard output has been written out: nothing
    // the dialog writes comes after it.
    virtual void keyWait() = 0;
};

// Sets the recorder (nullptr: none); returns the one set before.
Recorder* record(Recorder* recorder);
// The recorder set, or nullptr.
Recorder* recording();

// --- Other bytes, for the tests, the fuzzer and the benchmarks ----------

// Bytes to read in place of standard input.
class Source {
public:
    virtual ~Source() = default;
    // Puts up to `most` bytes at `to`; returns how many, 0 at the end.
    virtual std::size_t supply(char* to, std::size_t most) = 0;
};

// While one lives, the console reads its bytes instead of standard input,
// starting with a fresh ReadState, and keeps what it writes in memory (or
// drops it) instead of writing standard output; the console's standard
// input and output, and their state, come back untouched when it goes. One
// may stand inside another.
class Redirect {
public:
    // Reads the text (which must outlive the Redirect).
    explicit Redirect(std::string_view input = {}, bool keepOutput = true);
    // Reads what the source gives.
    explicit Redirect(Source& input, bool keepOutput = true);
    ~Redirect();
    Redirect(const Redirect&) = delete;
    Redirect& operator=(const Redirect&) = delete;

    // Everything written since the last call (nothing, unless keepOutput).
    std::string output();
    // Takes the rest of the input: what the reads have left.
    std::string unread();

private:
    struct Replacement;
    explicit Redirect(std::unique_ptr<Replacement> replacement);
    std::unique_ptr<Replacement> replacement_;
};

} // namespace console
