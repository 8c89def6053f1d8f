// Prompt and read: a dialog writes its question, then reads the answer from
// standard input with formatted extraction, one value after another.
//
// A read stops at the first character that cannot continue the number and
// leaves the rest for the next read. A reply with no number stores 0 and
// fails the stream; a number beyond the type's range stores its largest
// value of that sign and fails it too; at the end of input, or once the
// stream has failed, a read takes nothing and leaves its value as it was.
#pragma once

#include "common/console.h"

#include <iostream>
#include <span>

namespace console {

// Reads the values in order, with no prompt: every read of a dialog comes
// through here.
template <typename... T>
void read(T&... values)
{
    (std::cin >> ... >> values);
}

// Reads every element of a table in order, exactly as read(values[0],
// values[1], ...) would: the same characters taken, the same values
// stored, the same state left, the elements after a failed read left as
// they were. Faster for a long table, since the stream's own work around
// each read is done once for all where it can be. Nothing may be written
// to std::cout while it reads (nothing can be: it writes nothing itself),
// so the prompt before it reaches the terminal before the first read.
void readEach(std::span<int> values);
void readEach(std::span<float> values);
void readEach(std::span<double> values);

// Writes the prompt and an end of line, then reads the values in order.
template <typename... T>
void ask(const char* prompt, T&... values)
{
    line(prompt);
    read(values...);
}

// Writes the prompt and an end of line, then reads one value of type T,
// which stays 0 when the read takes nothing.
template <typename T>
T ask(const char* prompt)
{
    T value{};
    ask(prompt, value);
    return value;
}

// Writes the prompt with no end of line, then reads the values in order.
template <typename... T>
void askInline(const char* prompt, T&... values)
{
    text(prompt);
    read(values...);
}

} // namespace console
