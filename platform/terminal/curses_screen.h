// The keypad on the terminal the program runs in, through curses.
//
// curses.h makes macros of common names (getch, erase, refresh, timeout), so
// it is included by the kit's .cpp files alone, after every header of the
// project they need.
#pragma once

#include "platform/kit.h"
#include "platform/terminal/layout.h"

#include <string>
#include <vector>

namespace termkit {

// Why the keypad cannot be shown on this terminal, as the end of a sentence
// ("the terminal type 'dumb' cannot move the cursor"), or "" when it can.
// Standard input and output are a terminal and TERM is set: the table of
// kits has looked before loading the module. Where the keypad can be shown,
// the screen is made here, from the one reading of the terminal's
// description, and start() takes it; its modes are curses's from then on,
// and given back at exit if start() never comes. Nothing is written to the
// terminal either way, and where it cannot, the terminal is left as it was.
// Ends the program with a message and status 1 when the signals cannot be
// watched.
std::string unusable();

// Takes the terminal over: alternate screen, keys neither echoed nor
// buffered, mouse reports on where the terminal has a mouse (without one the
// keypad is used by keyboard, as the bottom line says), and handlers for the
// signals that end, stop or resize the program. Ends the program with a
// message and status 1 when that fails.
void start(int canvasWidth, int canvasHeight);

// The shapes of the canvas; they are painted by paint() and by the waits.
void update(const std::vector<Shape>& shapes);
void paint();

// Blocks until the left button is pressed on the keypad (the press in canvas
// units) or a key the keypad knows is typed. Other keys, other buttons and
// presses off the keypad are ignored. discardEarlier: what was typed or
// pressed before the call does not count.
canvas::Input waitInput(bool discardEarlier);

// The face with the keyboard focus, by its centre in canvas units, or none
// (any false). The terminal's cursor stands on the first letter of its
// label, where screen readers and braille displays follow it; without a
// focus it is hidden.
void setFocus(bool any, double x, double y);

// Keeps the keypad on the screen, answering resizes and signals, for the
// given time.
void waitFor(int milliseconds);

// Gives the terminal back as it was before start(): the button's release
// and any pending input swallowed, mouse reports off, the normal screen and
// the terminal's modes back, the signal handlers as they were. Does nothing
// when the screen is not started.
void finish();

} // namespace termkit
