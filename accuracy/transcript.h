// The transcript of one run (its format: reference.h): its button, and its
// reads and writes walked through by a model of the dialog as the dialog
// itself walked through them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace accuracy {

struct Run {
    std::string button;
    std::string_view records;  // every record after the header
};

// The header and the button; false when the transcript is not one this
// reader knows. The records are read as the model asks for them.
bool parse(std::string_view transcript, Run& run);

// The run as a model of its dialog takes it: the reads and the numbers
// written, each in turn, decoded from the records as they are asked for.
// Asked for more than there are, for another type, or meeting a record it
// cannot read, it gives 0 and the run no longer follows the model (broken).
class Dialog {
public:
    explicit Dialog(const Run& run) : records_(run.records), reads_(records_.data()), writes_(records_.data()) {}

    double readDouble() { return read('d'); }
    double readFloat() { return read('f'); }
    int readInt() { return static_cast<int>(read('i')); }
    // The next reads of the type, as many as `to` holds (a float or an int
    // converted to double, exactly).
    void read(char type, std::vector<double>& to);
    // The next number written, which must be of the type.
    double written(char type);
    // The next numbers written, of the type, as many as `to` holds.
    void written(char type, std::vector<double>& to);
    // Skips the next numbers written, of any type.
    void skipWritten(std::size_t count);
    // Every text written, joined.
    const std::string& text();

    bool broken() const { return broken_; }
    // "" or, when a read met a number beyond its type's range, the words
    // that say so, to end the cause of every line.
    std::string readNote() const;

private:
    // Where the reads, or the writes, have got to: the record of numbers
    // being taken, its values' bytes decoded, and the next value's bytes.
    struct Cursor {
        explicit Cursor(const char* start) : at(start) {}
        const char* at;
        std::vector<unsigned char> bytes;
        std::size_t next = 0;
        char type = 0;
        char how = 0;
    };

    double read(char type);
    // The next `count` numbers of the cursor's kind ('r' or 'w') and of the
    // type into `to`; false, the run broken, at the end of the records, at
    // one of another type or at one it cannot read.
    bool take(char kind, Cursor& c, char type, double* to, std::size_t count);
    // The cursor at the next record of numbers of its kind; false at the
    // end of the records or at one it cannot read.
    bool refill(char kind, Cursor& c);

    std::string_view records_;
    Cursor reads_;
    Cursor writes_;
    bool broken_ = false;
    bool joined_ = false;
    std::string text_;
    bool largest_[3] = {false, false, false};  // by type: d, f, i
};

} // namespace accuracy
