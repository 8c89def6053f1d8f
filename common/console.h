// Console output for every dialog: prompts, fragments and numbers.
//
// Numbers use the standard stream's default format (six significant
// digits, general notation), with "inf"/"-inf", "nan" for every
// not-a-number whatever its sign bit, and "-0" for negative zero.
#pragma once

namespace console {

// Writes the text as it stands, no end of line.
void text(const char* s);

// Writes the text, then an end of line (newline and flush).
void line(const char* s);

// Writes an end of line (newline and flush).
void endline();

void number(double v);
inline void number(float v) { number(static_cast<double>(v)); }
void number(int v);

} // namespace console
