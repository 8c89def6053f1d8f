// The command line, answered as GNU programs answer it: --help and
// --version print and end the program, anything else is a usage error.
#pragma once

namespace options {

// Returns when the keypad is to run (no argument); otherwise writes the help,
// the version or the usage error and ends the program with status 0 or 2
// (1 when the answer cannot be written).
void handle(int argc, char** argv);

} // namespace options
