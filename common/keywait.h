// The console's key wait, used where a dialog waits for the user before it
// ends.
#pragma once

#include <optional>

namespace console {

// Flushes standard output and tells the console's recorder, if one is set
// (console::record), then waits for one key.
//
// On a terminal: one fresh key press, without echo and without Enter; what is
// left of the last typed line does not count. The terminal's modes are put
// back however the wait ends: after the key, and before the program ends on
// SIGINT, SIGTERM, SIGHUP or SIGQUIT (the signal then takes its usual
// course). Ctrl-Z puts them back while the program is stopped; when it goes
// on, the wait takes the terminal again. A terminal that hangs up or closes
// during the wait ends the program: "calculator: lost the terminal" on
// standard error and status 1, unless the hang-up's SIGHUP ends it first.
//
// Otherwise (a pipe, a file, or the bytes of a console::Redirect): takes
// exactly one character of what the dialogs read, so whatever follows it is
// still there for the next read; at the end of input it returns at once.
//
// Returns the character's code (0 to 255), or -1 when there was none (at the
// end of input away from a terminal).
int waitKey();

// The wait on a terminal, which the application hands over as it starts
// (platform/keywait.h): the terminal's modes and signals belong to the
// platform, which the dialogs do not reach. It is called only while the
// console reads standard input, and returns the key, or std::nullopt when
// standard input is no terminal. Until one is set, waitKey takes one
// character of the input on a terminal too.
using TerminalKeyWait = std::optional<int> (*)();
void setTerminalKeyWait(TerminalKeyWait wait);

} // namespace console
