// Console output for every dialog: prompts, fragments and numbers.
//
// Numbers use the standard stream's default format (six significant
// digits, general notation), with "inf"/"-inf", "nan" for every
// not-a-number whatever its sign bit, and "-0" for negative zero.
#pragma once

#include <span>
#include <string_view>

namespace console {

// Readies std::cin and std::cout for the dialogs: buffers of their own
// instead of stdio's (std::cout's writes to descriptor 1 itself, see
// common/output_buffer.h), and the fast number reader behind std::cin
// (reads stay `std::cin >> v`, or readEach of common/prompt.h, with the
// standard stream's results to the bit). Called once, first thing in main,
// before any input or output on the standard streams; later calls do
// nothing.
void start();

// The errno of the first write to standard output that failed, while
// std::cout writes through the buffer of start; 0 while none has, or when
// std::cout has another buffer.
int writeError();

// True while std::cin reads the program's standard input, false while a
// caller has handed it another buffer (the fuzzer and the tests do).
bool readsStandardInput();

// Writes the text as it stands, no end of line.
void text(std::string_view s);

// Writes the text, then an end of line (newline and flush).
void line(const char* s);

// Writes an end of line (newline and flush).
void endline();

void number(double v);
inline void number(float v) { number(static_cast<double>(v)); }
void number(int v);

// Writes every value as number does, each followed by the text after: the
// characters of number(values[0]), text(after), number(values[1]),
// text(after) and so on, made faster for a long row.
void numbers(std::span<const float> values, std::string_view after);
void numbers(std::span<const double> values, std::string_view after);
void numbers(std::span<const int> values, std::string_view after);

} // namespace console
