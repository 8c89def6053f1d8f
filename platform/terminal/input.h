// What the terminal sends, byte by byte, as the keypad's keys and mouse
// presses. Plain decoding, no curses: the keypad reads the bytes itself, so
// that it takes SGR mouse reports whatever the terminal's description says
// and knows a lone Escape from the start of a sequence.
#pragma once

#include "platform/kit.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace termkit {

// A mouse report, as xterm sends them: SGR (ESC [ < button ; column ; row,
// then M for a press or m for a release) or X10 (ESC [ M and three bytes:
// 32 + button, 33 + column, 33 + row; a button of 3 is a release).
struct MouseReport {
    enum class Status {
        Report,    // a whole report, length bytes, with a position on the screen
        Invalid,   // a whole report of length bytes whose position is off the screen
        Prefix,    // all the bytes there are, and they may yet become a report
        Not,       // cannot be a report
    };
    Status status = Status::Not;
    std::size_t length = 0;
    bool x10 = false;
    int button = 0;     // the report's button code, modifiers included
    bool release = false;
    int col = 0, row = 0;   // from 0

    // A press of the left button, with or without Shift, Alt or Control;
    // not a movement, not the wheel.
    bool leftPress() const { return !release && (button & ~(4 | 8 | 16)) == 0; }
};

// The report at the start of bytes, which start with ESC [.
MouseReport parseMouseReport(std::string_view bytes);

// A key sequence of the terminal's own description (its Shift-Tab, its
// arrows), beside the ones every xterm-like terminal sends.
struct KeySequence {
    std::string bytes;
    canvas::Key key;
};

struct Event {
    enum class Kind {
        Incomplete,   // the bytes may be the start of a sequence: wait for more
        Ignored,      // length bytes that mean nothing to the keypad
        Key,          // a key the keypad knows, length bytes
        Mouse,        // a mouse report, length bytes
    };
    Kind kind = Kind::Incomplete;
    std::size_t length = 0;
    canvas::Key key = canvas::Key::NoKey;
    char character = 0;
    MouseReport mouse;
};

// What bytes (not empty) start with. complete: no more bytes are coming
// (the terminal has been quiet for the escape delay), so a lone ESC is the
// Escape key and the start of a sequence cut off is dropped. What cannot be
// a key or a report is dropped up to the first byte that can start one, so
// that a broken report never swallows the one after it.
Event decode(std::string_view bytes, std::span<const KeySequence> own, bool complete);

} // namespace termkit
