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

namespace console {

// Reads the values in order, with no prompt: every read of a dialog comes
// through here.
template <typename... T>
void read(T&... values)
{
    (std::cin >> ... >> values);
}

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
