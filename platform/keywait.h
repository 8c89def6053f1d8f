// The key wait on a terminal, for the dialogs' console::waitKey
// (common/keywait.h).
//
// The dialogs use the maths and common/ only, and the terminal's modes and
// signals are the platform's; so the application hands this function to
// the console as it starts (console::setTerminalKeyWait), and the dialog
// that waits for a key reaches it through the console without knowing it is
// here. Nothing but app/ includes this header.
#pragma once

#include <optional>

namespace keywait {

// When standard input is a terminal: one fresh key press, without echo and
// without Enter, with the terminal's modes and the signals handled as
// console::waitKey describes, and the key's code (0 to 255). std::nullopt,
// touching nothing, when standard input is no terminal.
std::optional<int> terminalKey();

} // namespace keywait
