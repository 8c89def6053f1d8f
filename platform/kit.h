// The graphics kit used by the keypad: a canvas with shapes placed by their
// centre, a blocking click wait and timed pauses.
//
// Two programs link against this header: the real one, with the FLTK window
// (platform/fltk) and the terminal keypad (platform/terminal), and the
// scripted one, with the kit used by the tests (platform/scripted).
#pragma once

#include <string>

struct Color {
    unsigned char r, g, b;
};

// "red", "white" and "black"; any other name gives black.
Color COLOR(const char* name);

namespace canvas {

// How the desktop knows the program's window: by the program's name, which
// a dock or task bar matches to the desktop entry, and by its icon, size by
// size pixels of four bytes each (red, green, blue, alpha), row by row. The
// pixels must last for the whole run. Called before initCanvas; a kit
// without such a window ignores it.
void setApplication(const char* name, const unsigned char* iconPixels, int iconSize);

// Opens the window, its drawing area width by height pixels, cleared to white.
int initCanvas(const char* title, int width, int height);

// Closes the window and forgets every shape.
void closeCanvas();

// Discards earlier presses, then blocks until the left button is pressed
// inside the window. Returns the press packed by packPress.
int getClick();

// A press as getClick returns it: x * 65536 + y. packPress takes x from 0 to
// 32767 and y from 0 to 65535, where the sum fits an int and unpackPress
// gives both back (any window of the kit lies inside that range); outside
// it the sum wraps around modulo 2^32.
struct Press {
    int x, y;
};

constexpr int packPress(int x, int y)
{
    return static_cast<int>(static_cast<unsigned>(x) * 65536u + static_cast<unsigned>(y));
}

// Divides by 65536 toward zero; y is the remainder, with the sign of packed.
constexpr Press unpackPress(int packed)
{
    return {packed / 65536, packed % 65536};
}

// Pauses for trunc(seconds * 1000) milliseconds, keeping the window live.
void wait(float seconds);

// What the kit reads from the environment, as a paragraph for --help
// (starting with an empty line), or "".
const char* environmentHelp();

// As the program ends: writes out what the kit keeps in files of its own
// (the scripted kit's log). Returns false, after one line on standard error,
// when any of it could not be written.
bool finishOutput();

// Where the keypad is shown, in a program that has both a window and a
// terminal keypad: the window when a display can be opened, else the
// terminal (Any); or only one of them. Called before initCanvas; a kit
// with one way of showing the keypad ignores it.
enum class Device { Any, Window, Terminal };
void useDevice(Device device);

} // namespace canvas

// A shape on the canvas. Shapes are drawn in creation order; a new shape is
// drawn at once, and a destroyed one is removed from the canvas.
class Sprite {
public:
    enum class Kind { Rectangle, Text };

    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;
    virtual ~Sprite();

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
