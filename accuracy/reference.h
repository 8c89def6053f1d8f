// The accuracy report's reference: for the record of one run of a dialog
// (its transcript), one line for each number the dialog computed and
// printed, with the true value of the same quantity and the error. The
// program loads it as the module accuracy.so only when --accuracy is given;
// the web page builds the same sources to WebAssembly and fetches it only
// when its box is ticked. How every figure is made right: accuracy/README.md.
//
// The transcript is printable ASCII, one record a line, each line ended by
// "\n"; the program writes it (app/accuracy.cpp) from what the console
// reads and writes. Its first line is
//
//   calculator-transcript 1
//
// (1 is the format's version), then, in the order they happened:
//
//   b LABEL          the button whose dialog ran, its label as the keypad
//                    shows it ("Quad Eqn")
//   rd HEX HOW       a double read: the variable's bits as the read left
//                    them, 16 hexadecimal digits in lower case, most
//                    significant first
//   rf HEX HOW       a float read, 8 hexadecimal digits
//   ri DECIMAL HOW   an int read
//   wd HEX           a double written (a float widened to double is one:
//                    the dialog's own type is not always the written one)
//   wf HEX           a float written
//   wi DECIMAL       an int written
//   t TEXT           text written, any number of writes in a row as one
//                    (a write of blanks, tabs and line ends alone, which
//                    only lays the numbers out, is left out); "\\" for a
//                    backslash, "\n", "\t", and "\xHH" for any other byte
//                    outside printable ASCII
//   k                the key wait: the dialog writes nothing after it
//
// HOW is what the read did: "n" formed a number, "z" formed none (0 was
// stored), "L" met a number beyond the type's range (its largest value of
// that sign was stored), "e" met the end of input first, "s" took nothing
// because the input had already failed or ended (the variable kept its
// value). Lines of any other form make the report a single line saying it
// cannot read the transcript.
#pragma once

extern "C" {

// The report for the transcript: zero or more lines, each "calculator: ..."
// ended by "\n", exactly as the program writes them on standard error; in
// memory from malloc, for the caller to free. nullptr only when memory runs
// out.
char* calculator_accuracy_report(const char* transcript);
}
