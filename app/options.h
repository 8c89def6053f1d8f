// The command line, read by the C library's getopt_long as GNU programs
// read theirs: --help, --version and --list print and end the program; a
// kit's option, from the table of kits (canvas::kitOptions,
// platform/kit_choice.h), chooses where the keypad is shown or how it is
// pressed; --accuracy asks for the accuracy report, with any of them;
// anything else (an unknown option, an operand, an argument given to an
// option that takes none) is a usage error.
#pragma once

#include <vector>

namespace options {

// What the command line asks of the run besides its kit.
struct Run {
    bool accuracy = false;  // --accuracy: the accuracy report (app/report.h)
};

// The names of the options the program answers itself ("--list", "--help",
// "--version"), in the help's order, which follow the kits' options.
std::vector<const char*> programOptionNames();

// Reads the whole command line first. Returns when the keypad is to run (no
// option, or a kit's option, handed to canvas::chooseKit, and --accuracy,
// which goes with any); otherwise writes the help, the version, the list of
// buttons or the usage error and ends the program with status 0 or 2 (1
// when the answer cannot be written).
Run handle(int argc, char** argv);

} // namespace options
