// The graphics kit used by the keypad: a canvas with shapes placed by their
// centre, a blocking click wait, timed pauses and a key wait.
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

// Opens the window, its drawing area width by height pixels, cleared to white.
int initCanvas(const char* title, int width, int height);

// Closes the window and forgets every shape.
void closeCanvas();

// Discards earlier presses, then blocks until the left button is pressed
// inside the window. Returns x * 65536 + y.
int getClick();

// Pauses for trunc(seconds * 1000) milliseconds, keeping the window live.
void wait(float seconds);

// What the kit reads from the environment, as a paragraph for --help
// (starting with an empty line), or "".
const char* environmentHelp();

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
    Sprite* owner() const { return owner_; }

protected:
    Sprite(Kind kind, double x, double y, double w, double h, const char* message, Sprite* owner);

private:
    Kind kind_;
    int id_;
    double x_, y_, w_, h_;
    std::string message_;
    Sprite* owner_;
    bool filled_ = false;
    Color color_ = {0, 0, 0};
};

class Rectangle : public Sprite {
public:
    Rectangle(double x, double y, double width, double height, Sprite* owner = nullptr);
};

class Text : public Sprite {
public:
    Text(double x, double y, const char* message, Sprite* owner = nullptr);
};

// Waits for one key press. On a terminal: one key, no echo, no Enter needed.
// Otherwise: consumes one character of standard input if there is one and
// returns at once at the end of input. Returns the character code, or -1.
int getch();
