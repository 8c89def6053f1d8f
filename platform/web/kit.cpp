// The keypad in a web page. The shapes are drawn on the page's canvas, in
// creation order, by the same pixel rules as the window: a shape centred at
// c with size s covers the whole keypad pixels ceil(c - s/2) to
// floor(c + s/2). Presses by mouse, touch or pen and keys come from the
// page, and the pauses let the page go on meanwhile (the program is
// suspended, not the page). What touches the page itself is JavaScript, in
// platform/web/kit.js; this side decides what to draw.
#include "platform/kits.h"
#include "platform/span.h"

#include <cstddef>
#include <iterator>

extern "C" {
// platform/web/kit.js.
int calculator_web_probe();
void calculator_web_open(const char* title, int width, int height);
void calculator_web_button(int index, const char* label);
void calculator_web_close();
void calculator_web_clear();
void calculator_web_rect(int first_x, int first_y, int last_x, int last_y, int r, int g, int b, int filled);
void calculator_web_text(double x, double y, const char* text, int r, int g, int b);
void calculator_web_face(int index, int first_x, int first_y, int last_x, int last_y);
void calculator_web_focus(int index);
int calculator_web_input(int discard_earlier);
void calculator_web_pause(int milliseconds);
}

namespace {

bool shown = false;

// The whole keypad pixels a rectangle covers, across and down.
struct Box {
    kits::Span xs, ys;
};

Box covered(const Sprite& rectangle)
{
    return {kits::covered(rectangle.x(), rectangle.width()), kits::covered(rectangle.y(), rectangle.height())};
}

void drawRectangle(const Sprite& s, const Box& box)
{
    const Color c = s.color();
    if (!box.xs.empty() && !box.ys.empty())
        calculator_web_rect(box.xs.first, box.ys.first, box.xs.last, box.ys.last, c.r, c.g, c.b, s.filled());
}

void draw(const Sprite& s)
{
    if (s.kind() == Sprite::Kind::Rectangle) {
        drawRectangle(s, covered(s));
    } else if (!s.message().empty()) {
        const Color c = s.color();
        calculator_web_text(s.x(), s.y(), s.message().c_str(), c.r, c.g, c.b);
    }
}

// Everything again, from a white canvas.
void repaint()
{
    calculator_web_clear();
    for (const Sprite* s : kits::shapes())
        draw(*s);
}

// The button whose centre the face has, in the keypad table's order; -1
// for a shape that is no button's face.
int buttonOf(const Sprite& face)
{
    const auto buttons = kits::application().buttons;
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].x == face.x() && buttons[i].y == face.y())
            return static_cast<int>(i);
    return -1;
}

void openPage(const char* title, int width, int height)
{
    calculator_web_open(title, width, height);
    const auto buttons = kits::application().buttons;
    for (std::size_t i = 0; i < buttons.size(); ++i)
        calculator_web_button(static_cast<int>(i), buttons[i].label);
    shown = true;
}

void closePage()
{
    shown = false;
    calculator_web_close();
}

// The page's keys, in the order kit.js numbers them.
constexpr canvas::Key pageKeys[] = {
    canvas::Key::Tab,   canvas::Key::BackTab, canvas::Key::Left,  canvas::Key::Right,  canvas::Key::Up,
    canvas::Key::Down,  canvas::Key::Enter,   canvas::Key::Space, canvas::Key::Escape,
};

// kit.js gives a press as 1 << 24 | x << 12 | y, a key as 2 << 24 | its
// number << 8, a printable character as 3 << 24 | its code, and a screen
// reader's press on a button's element as 4 << 24 | the button's index.
canvas::Input input(bool discardEarlier)
{
    canvas::Input in;
    for (;;) {
        const unsigned event = static_cast<unsigned>(calculator_web_input(discardEarlier));
        discardEarlier = false;
        const unsigned kind = event >> 24, value = event & 0xffffff;
        if (kind == 1) {
            in.press = true;
            in.x = static_cast<int>(value >> 12);
            in.y = static_cast<int>(value & 0xfff);
            return in;
        }
        if (kind == 2 && (value >> 8) < std::size(pageKeys)) {
            in.key = pageKeys[value >> 8];
            return in;
        }
        if (kind == 3 && value > 0x20 && value < 0x7f) {
            in.key = canvas::Key::Character;
            in.character = static_cast<char>(value);
            return in;
        }
        if (kind == 4 && value < kits::application().buttons.size())
            return kits::pressOn(static_cast<int>(value));
    }
}

void pause(float, int milliseconds)
{
    calculator_web_pause(milliseconds);
}

// A new shape lies over every other: it is drawn on top at once.
void shapeAdded(const Sprite& s)
{
    if (!shown)
        return;
    if (s.kind() != Sprite::Kind::Rectangle) {
        draw(s);
        return;
    }
    const Box box = covered(s);
    drawRectangle(s, box);
    const int button = buttonOf(s);
    if (button >= 0)
        calculator_web_face(button, box.xs.first, box.ys.first, box.xs.last, box.ys.last);
}

void fillChanged(const Sprite&, bool, bool repaintNow)
{
    if (shown && repaintNow)
        repaint();
}

void colorChanged(const Sprite&, Color, bool repaintNow)
{
    if (shown && repaintNow)
        repaint();
}

void shapeRemoved(const Sprite&)
{
    if (shown)
        repaint();
}

void focus(const Sprite* face)
{
    calculator_web_focus(face ? buttonOf(*face) : -1);
}

} // namespace

namespace kits {

const Ops webOps = {openPage, closePage, input, pause, nullptr, shapeAdded, fillChanged, colorChanged,
                    shapeRemoved, focus, nullptr};

Probe probeWeb()
{
    return calculator_web_probe() ? Probe::canRun() : Probe::cannotBecause("not in a web page");
}

} // namespace kits
