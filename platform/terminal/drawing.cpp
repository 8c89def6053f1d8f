#include "platform/terminal/drawing.h"

#include <curses.h>

#include <algorithm>

namespace termkit {

namespace {

int colours = 0;
struct Pair {
    short fg, bg;
};
std::vector<Pair> pairs;   // pair number i + 1

// The nearest of the terminal's colours: the eight basic ones, or their
// bright forms for full components where there are sixteen or more.
short colourOf(const Shape& s)
{
    int index = (s.red >= 128 ? COLOR_RED : 0) | (s.green >= 128 ? COLOR_GREEN : 0) | (s.blue >= 128 ? COLOR_BLUE : 0);
    if (colours >= 16 && index != 0 && std::max({s.red, s.green, s.blue}) == 255)
        index += 8;
    return static_cast<short>(index);
}

chtype colourPair(short fg, short bg)
{
    for (std::size_t i = 0; i < pairs.size(); ++i)
        if (pairs[i].fg == fg && pairs[i].bg == bg)
            return COLOR_PAIR(static_cast<int>(i + 1));
    int number = static_cast<int>(pairs.size() + 1);
    if (number >= COLOR_PAIRS || init_pair(static_cast<short>(number), fg, bg) != OK)
        return A_REVERSE;
    pairs.push_back({fg, bg});
    return COLOR_PAIR(number);
}

bool light(const Shape& s)
{
    return s.red >= 128 && s.green >= 128 && s.blue >= 128;
}

bool dark(const Shape& s)
{
    return s.red < 128 && s.green < 128 && s.blue < 128;
}

// An outline is a key cap in reverse video; on a monochrome terminal it is
// in normal video between brackets, and a filled face is in reverse video
// unless it is white like the canvas. On a colour terminal a filled face
// takes its colour, except one filled with the ink of the outlines (black,
// the face with the keyboard focus): that one is their inverse, in bold
// normal video between brackets, on a dark terminal as on a light one.
chtype faceStyle(const Shape& face)
{
    if (!face.filled)
        return colours ? A_REVERSE : A_NORMAL;
    if (!colours)
        return light(face) ? A_NORMAL : A_REVERSE;
    if (dark(face))
        return A_BOLD;
    return colourPair(COLOR_BLACK, colourOf(face));
}

chtype labelStyle(const Shape* face, const Shape& text)
{
    if (!face)
        return A_NORMAL;
    if (!face->filled || !colours || dark(*face))
        return faceStyle(*face);
    return colourPair(colourOf(text), colourOf(*face));
}

void put(const Scene& scene, int col, int row, chtype ch)
{
    mvaddch(scene.placement.top + row, scene.placement.left + col, ch);
}

// The faces, each row in one stroke, the brackets on the blank columns
// beside them (the layout keeps those free), then the labels, each on its
// own face: faces do not overlap where the keypad fits.
void drawKeypad(const Scene& scene)
{
    const int top = scene.placement.top, left = scene.placement.left;
    const Layout& layout = scene.placement.layout;
    for (const Face& f : layout.faces) {
        const Shape& face = scene.shapes[f.shape];
        const chtype style = faceStyle(face);
        for (int row = f.rows.first; row <= f.rows.last; ++row) {
            mvwhline(stdscr, top + row, left + f.cols.first, ' ' | style, f.cols.last - f.cols.first + 1);
            if (bracketed(face)) {
                put(scene, f.cols.first - 1, row, '[' | style);
                put(scene, f.cols.last + 1, row, ']' | style);
            }
        }
    }
    std::vector<chtype> cells;
    for (const Label& label : layout.labels) {
        const Shape* face = label.face >= 0 ? &scene.shapes[layout.faces[label.face].shape] : nullptr;
        const chtype style = labelStyle(face, scene.shapes[label.shape]);
        for (const Line& line : label.lines) {
            cells.clear();
            for (char ch : line.text)
                cells.push_back(static_cast<unsigned char>(ch) | style);
            mvwaddchnstr(stdscr, top + line.row, left + line.col, cells.data(), static_cast<int>(cells.size()));
        }
    }
}

void drawTooSmall(const Scene& scene)
{
    const Size terminal = scene.terminal;
    std::string message = "Make the terminal at least " + std::to_string(scene.needed.cols) + " by " +
                          std::to_string(scene.needed.rows) + " to show the keypad (it is " +
                          std::to_string(terminal.cols) + " by " + std::to_string(terminal.rows) +
                          "). Escape leaves; calculator --line lists the buttons instead.";
    // Word by word into lines of the terminal's width, in the middle.
    const std::vector<std::string> lines = wrap(message, terminal.cols);
    int top = std::max(0, (terminal.rows - static_cast<int>(lines.size())) / 2);
    for (std::size_t i = 0; i < lines.size() && top + static_cast<int>(i) < terminal.rows; ++i) {
        int left = std::max(0, (terminal.cols - static_cast<int>(lines[i].size())) / 2);
        mvaddnstr(top + static_cast<int>(i), left, lines[i].c_str(), terminal.cols - left);
    }
}

void drawHint(const Scene& scene)
{
    std::string text = scene.hint->full;
    if (static_cast<int>(text.size()) > scene.terminal.cols)
        text = scene.hint->brief;
    int width = std::min(static_cast<int>(text.size()), scene.terminal.cols);
    int left = (scene.terminal.cols - width) / 2;
    mvaddnstr(scene.terminal.rows - 1, left, text.c_str(), width);
}

// Where the label of the face with the focus begins, on the screen.
bool focusCell(const Scene& scene, int& screenCol, int& screenRow)
{
    const Layout& layout = scene.placement.layout;
    for (const Label& label : layout.labels) {
        if (label.face < 0 || label.lines.empty())
            continue;
        const Shape& face = scene.shapes[layout.faces[label.face].shape];
        if (face.x != scene.focusX || face.y != scene.focusY)
            continue;
        screenCol = scene.placement.left + label.lines.front().col;
        screenRow = scene.placement.top + label.lines.front().row;
        return true;
    }
    return false;
}

} // namespace

bool bracketed(const Shape& face)
{
    return colours ? face.filled && dark(face) : !face.filled;
}

void useColours(int count)
{
    colours = count;
    pairs.clear();
}

bool draw(const Scene& scene)
{
    werase(stdscr);
    if (scene.placement.fits) {
        drawKeypad(scene);
        if (scene.hint)
            drawHint(scene);
    } else {
        drawTooSmall(scene);
    }
    int col = 0, row = 0;
    if (scene.placement.fits && scene.focus && focusCell(scene, col, row)) {
        wmove(stdscr, row, col);
        return true;
    }
    return false;
}

} // namespace termkit
