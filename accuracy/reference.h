// The accuracy report's reference: for the record of one run of a dialog
// (its transcript), one line for each number the dialog computed and
// printed, with the true value of the same quantity and the error. The
// program loads it as the module accuracy (accuracy-N.so) only when
// --accuracy is given; the web page builds the same sources to WebAssembly
// and fetches it only when its box is ticked. How every figure is made
// right: accuracy/README.md.
//
// The transcript is printable ASCII, one record a line, each line ended by
// "\n"; the program writes it (app/report.cpp) from what the console
// reads and writes. Its first line is
//
//   calculator-transcript 1
//
// (1 is the format's version), then, in the order they happened:
//
//   b LABEL          the button whose dialog ran, its label as the keypad
//                    shows it ("Quad Eqn")
//   rT HOW BASE64    numbers read, of type T ('d' double, 'f' float, 'i'
//                    int), each as the read left its variable: the values'
//                    bytes (8 for a double, 4 for the others; an int in two's
//                    complement), least significant first, one value after
//                    another, in base64 (RFC 4648, with its padding). One
//                    record holds the reads that came one after another with
//                    the same type and HOW, nothing else between them.
//   wT BASE64        numbers written, in the same way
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
// value). A double is written as such even where a dialog held a float (a
// cosine): the models know which. Records of any other form make the
// report a single line saying it cannot follow the run.
#pragma once

extern "C" {

// The report for the transcript: zero or more lines, each "calculator: ..."
// ended by "\n", exactly as the program writes them on standard error; in
// memory from malloc, for the caller to free. nullptr only when memory runs
// out.
char* calculator_accuracy_report(const char* transcript);
}
