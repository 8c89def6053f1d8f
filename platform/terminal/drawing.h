// The keypad painted with curses: the faces and labels where the layout
// puts them, the size needed when the terminal is too small, a hint on the
// bottom line, and the terminal's own cursor on the face with the focus.
#pragma once

#include "platform/terminal/layout.h"

#include <string>
#include <vector>

namespace termkit {

// A line for the bottom of the screen, in two lengths: the brief one where
// the full one does not fit.
struct Hint {
    const char* full;
    const char* brief;
};

struct Scene {
    const std::vector<Shape>& shapes;
    const Placement& placement;   // !fits: the terminal is too small
    Size terminal;
    Size needed;                  // named when the terminal is too small
    const Hint* hint;             // or nullptr
    bool focus;                   // the cursor on the label of the face at
    double focusX, focusY;        // (focusX, focusY), in canvas units
};

// How the terminal shows colours: 0 for one colour (a monochrome terminal,
// or NO_COLOR), else how many it has. Forgets the colour pairs made so far.
void useColours(int colours);

// Whether the face is drawn between brackets, in the blank columns just
// left and right of its cells: a face in normal video (every face on a
// monochrome terminal, the face with the focus in colour), whose only
// outline they are. A press on a bracket presses its face.
bool bracketed(const Shape& face);

// Draws the scene on stdscr, its cursor on the focus; refreshes nothing.
// True when the cursor is to be shown (a face has the focus).
bool draw(const Scene& scene);

} // namespace termkit
