// The transcript of one run (its format: reference.h): its button, and its
// reads and writes walked through by a model of the dialog as the dialog
// itself walked through them.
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

struct Run {
    std::string button;
    std::string_view records;  // every record after the header
};

// The header and the button; false when the transcript is not one this
// reader knows. The records are read as the model asks for them.
bool parse(std::string_view transcript, Run& run);

// The run as a model of its dialog takes it: the reads and the numbers
// written, each in turn, decoded from the records as they are asked for
// (a run of Linear Eqn at 100 equations holds some 20,000). Asked for
// more than there are, for another type, or meeting a record it cannot
// read, it gives 0 and the run no longer follows the model (broken).
class Dialog {
public:
    explicit Dialog(const Run& run) : records_(run.records), reads_(records_.data()), writes_(records_.data()) {}

    double readDouble() { return read('d'); }
    double readFloat() { return read('f'); }
    int readInt() { return static_cast<int>(read('i')); }
    // The next reads of the type, as many as `to` holds.
    void read(char type, std::vector<double>& to);
    // The next number written, which must be of the type.
    double written(char type);
    // Skips the next numbers written, of any type.
    void skipWritten(std::size_t count);
    // Every text written, joined.
    const std::string& text();

    bool broken() const { return broken_; }
    // "" or, when a read met a number beyond its type's range, the words
    // that say so, to end the cause of every line.
    std::string readNote() const;

private:
    double read(char type);
    // The next record of the kind ('r' or 'w') from `at` on, moving `at`
    // past it; false at the end of the records or at one it cannot read.
    bool next(char kind, const char*& at, Number& n, char& how);

    std::string_view records_;
    const char* reads_;
    const char* writes_;
    bool broken_ = false;
    bool joined_ = false;
    std::string text_;
    bool largest_[3] = {false, false, false};  // by type: d, f, i
};

} // namespace accuracy
