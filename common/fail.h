// The one way the program ends on a fault of its own: one line on standard
// error, "calculator: MESSAGE", then exit with the status (1 for a fault of
// the machine or the terminal, 2 for a bad command line or setting); and the
// same line for a word to the user on the way.
#pragma once

#include <string>
#include <string_view>

namespace console {

// The name in front of every message: "calculator" unless a program of
// the build (keypad_icon) says otherwise.
void setProgramName(const char* name);

// Writes the line "calculator: MESSAGE" on standard error and goes on.
void warn(std::string_view message);

// Writes the line and ends the program through exit, so that standard
// output is flushed and checked as on every other way out.
[[noreturn]] void fail(int status, std::string_view message);

// A value as it can stand in a one-line message: between single quotes,
// printable ASCII as it is, and in a locale of UTF-8 printable characters
// of well-formed UTF-8 too; every other byte (control bytes, invalid
// sequences) written as \xHH.
std::string quoted(std::string_view value);

} // namespace console
