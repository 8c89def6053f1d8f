// Where the canvas's shapes fall on a terminal's grid of character cells.
// Plain geometry: no curses here, so the layout can be worked out and tested
// on its own.
#pragma once

#include "platform/span.h"

#include <string>
#include <vector>

namespace termkit {

// A shape of the canvas, in canvas units, as the kit was last told.
struct Shape {
    bool face;              // a rectangle; otherwise a text
    double x, y;            // centre
    double width, height;   // 0 for a text
    std::string text;
    bool filled;
    unsigned char red, green, blue;
};

// The terminal's cells over the canvas: each cell stands for the canvas
// point under its centre, rounded down to a whole unit, so that a press on
// the cell is a press on that point.
struct Grid {
    int cols, rows;
    int canvasWidth, canvasHeight;

    int canvasX(int col) const;
    int canvasY(int row) const;
};

// Whole cells, both ends included.
using kits::Span;

// A rectangle covers exactly the cells whose canvas points lie on it, edges
// included.
struct Face {
    std::size_t shape;
    Span cols, rows;
};

struct Line {
    int row, col;   // where the line's first character goes
    std::string text;
};

// A text centred on the face it stands on (the latest rectangle made before
// it that holds its point), split at blanks where it is wider than the face.
struct Label {
    std::size_t shape;
    int face;       // index into Layout::faces, or -1
    std::vector<Line> lines;
};

struct Layout {
    std::vector<Face> faces;
    std::vector<Label> labels;
    // Every face has at least one cell and a blank around it, two blank
    // columns from a face beside it and a column to the grid's edges (room
    // for the brackets a face may be drawn between, one each side), and
    // every label on a face lies wholly on it, so that a press on any letter
    // of it presses its button (a text on no face lies on the screen, off
    // the faces and a blank away from the other labels).
    bool fits = false;
};

// The words of text (split at blanks) in lines of at most width characters;
// a word longer than that stands on a line of its own.
std::vector<std::string> wrap(const std::string& text, int width);

Layout layOut(const std::vector<Shape>& shapes, const Grid& grid);

struct Size {
    int cols, rows;
};

// The smallest grid on which the shapes fit, as far as the search goes (up
// to one cell per canvas unit).
Size smallestFit(const std::vector<Shape>& shapes, int canvasWidth, int canvasHeight);

// The keypad on a terminal of the given size: the whole terminal where the
// shapes fit on it, else the largest grid that fits, down to the smallest
// fit, centred, its first cell at (left, top). A grid one row or column
// smaller can fit where the larger one does not (a half-height face may
// fall between two rows' points), so every terminal at least as large as
// the smallest fit shows the keypad. smallest: the smallest fit, worked out
// here when it is needed and not yet known (0 by 0).
struct Placement {
    bool fits = false;
    Grid grid = {0, 0, 0, 0};
    int left = 0, top = 0;
    Layout layout;
};

// bottomLine: the terminal's last row is kept for a line of text (a hint).
// The keypad is placed as above where that row holds nothing of it (the
// calculator's keypad leaves a margin below its last row of faces, which
// falls there on any terminal of 15 rows or more), else on the rows above.
Placement place(const std::vector<Shape>& shapes, Size terminal, Size& smallest, int canvasWidth, int canvasHeight,
                bool bottomLine = false);

// No face and no label of the placed keypad on the screen's row.
bool holdsNothing(const Placement& placement, int screenRow);

// The smallest terminal that shows the keypad, with its last row kept
// where bottomLine; smallest as for place().
Size needed(const std::vector<Shape>& shapes, Size& smallest, int canvasWidth, int canvasHeight, bool bottomLine);

} // namespace termkit
