// The graphics kit used by the keypad: a canvas with shapes placed by their
// centre, a blocking wait for a press or a key, timed pauses.
//
// The kit is one of several ways of showing the keypad (a window, the
// terminal, a line menu, a press given on the command line, ...). Which
// one runs is chosen by the command line (platform/kit_choice.h) or,
// without one, by what the machine offers when the canvas opens; the caller
// never knows which. Each way is one entry of the table in platform/kits.cpp:
// see platform/README.md.
#pragma once

#include <string>

class Sprite;

struct Color {
    unsigned char r, g, b;
};

// "red", "white" and "black"; any other name gives black.
Color COLOR(const char* name);

namespace canvas {

// Opens the window, its drawing area width by height pixels, cleared to
// white. A kit that cannot run here ends the program with a message on
// standard error and status 1.
int initCanvas(const char* title, int width, int height);

// Closes the window and forgets every shape.
void closeCanvas();

// What the person did at the keypad: a press of the left button inside the
// window, at (x, y) in keypad pixels, or a key.
enum class Key {
    NoKey,
    Tab,
    BackTab,     // Shift-Tab
    Left,
    Right,
    Up,
    Down,
    Enter,
    Space,
    Escape,      // also: the end of the input a line menu reads
    Character,   // a printable ASCII character, in Input::character
};

struct Input {
    bool press = false;
    int x = 0, y = 0;
    Key key = Key::NoKey;
    char character = 0;
};

// Blocks until the left button is pressed inside the window or a key is
// typed there. The first call discards the presses and keys made before
// it; later calls take them in order. Mouse movement, other buttons and
// keys a kit does not know never end the wait.
Input getInput();

// The face that has the keyboard focus, or nullptr. The focus is drawn with
// the shapes themselves; a kit that can also point at it otherwise (the
// terminal's own cursor, which screen readers follow) does so.
void showFocus(const Sprite* face);

// A press, in keypad pixels.
struct Press {
    int x, y;
};

// A press as a number, x * 65536 + y, as the scripted kit's log shows it:
// for x from 0 to 32767 and y from 0 to 65535 the sum fits an int (any
// window of the kit lies inside that range); outside it the sum wraps
// around modulo 2^32.
constexpr int packPress(int x, int y)
{
    return static_cast<int>(static_cast<unsigned>(x) * 65536u + static_cast<unsigned>(y));
}

// Pauses for trunc(seconds * 1000) milliseconds, keeping the window live.
void wait(float seconds);

// As the program ends: writes out what the kit keeps in files of its own
// (the scripted kit's log). Returns false, after one line on standard error,
// when any of it could not be written.
bool finishOutput();

} // namespace canvas

// A shape on the canvas. Shapes are drawn in creation order; a new shape is
// drawn at once, and a destroyed one is removed from the canvas. A shape is
// destroyed as what it is (a Rectangle, a Text), never through a Sprite:
// the class has no virtual functions, so that the kits' modules, which see
// shapes through this header, need nothing of the program's but its data.
class Sprite {
public:
    enum class Kind { Rectangle, Text };

    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;

    // Filled with its colour (true) or an outline in its colour (false).
    void setFill(bool fill = true, bool repaint = true);
    void setColor(Color color, bool repaint = true);

    Kind kind() const { return kind_; }
    int id() const { return id_; }
    double x() const { return x_; }
    double y() const { return y_; }
    double width() const { return w_; }
    double height() const { return h_; }
    const std::string& message() const { return message_; }
    bool filled() const { return filled_; }
    Color color() const { return color_; }

protected:
    Sprite(Kind kind, double x, double y, double w, double h, const char* message);
    ~Sprite();

private:
    Kind kind_;
    int id_;
    double x_, y_, w_, h_;
    std::string message_;
    bool filled_ = false;
    Color color_ = {0, 0, 0};
};

class Rectangle : public Sprite {
public:
    Rectangle(double x, double y, double width, double height);
};

class Text : public Sprite {
public:
    Text(double x, double y, const char* message);
};
