// The command line, answered as GNU programs answer it: --help and
// --version print and end the program, --terminal and --window say where
// the keypad is shown, anything else is a usage error.
#pragma once

namespace options {

// Returns when the keypad is to run (no argument, or --terminal or --window,
// handed to canvas::useDevice); otherwise writes the help, the version or the
// usage error and ends the program with status 0 or 2 (1 when the answer
// cannot be written). The scripted program
// takes --terminal and --window too: its press comes from the environment
// whichever is given.
void handle(int argc, char** argv);

} // namespace options
