// The transcript of one run (its format: reference.h), read into the
// button, the reads and the writes, and walked through by a model of the
// dialog as the dialog itself walked through them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace accuracy {

// A number as read or written: its type ('d', 'f' or 'i') and its value
// (a float or an int converted to double, exactly).
struct Number {
    char type = 'd';
    double value = 0;
};

struct Read {
    Number number;
    char how = 'n';  // as in the transcript: n, z, L, e or s
};

struct Run {
    std::string button;
    std::vector<Read> reads;
    std::vector<Number> writes;
    std::string text;  // every text written, joined
};

// False when the transcript is not one this reader knows.
bool parse(std::string_view transcript, Run& run);

// The run as a model of its dialog takes it: the reads and the numbers
// written, each in turn. Asked for more than there are, or for another
// type, it gives 0 and the run no longer follows the model (broken).
class Dialog {
public:
    explicit Dialog(const Run& run) : run_(run) {}

    double readDouble() { return read('d'); }
    double readFloat() { return read('f'); }
    int readInt() { return static_cast<int>(read('i')); }
    // The next number written, which must be of the type.
    double written(char type);
    // The next reads, or numbers written, of the type, as many as `to`
    // holds.
    void read(char type, std::vector<double>& to);
    void written(char type, std::vector<double>& to);
    // Skips the next numbers written, of any type.
    void skipWritten(std::size_t count);
    std::size_t writesLeft() const { return run_.writes.size() - nextWrite_; }
    const std::string& text() const { return run_.text; }

    bool broken() const { return broken_; }
    // "" or, when a read met a number beyond its type's range, the words
    // that say so, to end the cause of every line.
    std::string readNote() const;

private:
    double read(char type);

    const Run& run_;
    std::size_t nextRead_ = 0;
    std::size_t nextWrite_ = 0;
    bool broken_ = false;
    bool largest_[3] = {false, false, false};  // by type: d, f, i
};

} // namespace accuracy
