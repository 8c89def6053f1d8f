// The terminal kit under the shared canvas code: hands the canvas's shapes
// to the curses screen and its press back in canvas units.
#include "platform/backend.h"
#include "platform/terminal/curses_screen.h"

#include <cstdint>

namespace {

std::vector<termkit::Shape> snapshot()
{
    std::vector<termkit::Shape> all;
    for (const Sprite* s : kitcore::shapes()) {
        Color c = s->color();
        all.push_back({s->kind() == Sprite::Kind::Rectangle, s->x(), s->y(), s->width(), s->height(), s->message(),
                       s->filled(), c.r, c.g, c.b});
    }
    return all;
}

} // namespace

namespace terminalkit {

const char* unusable()
{
    static std::string why;
    why = termkit::unusable();
    return why.c_str();
}

void open(const char*, int width, int height)
{
    termkit::start(width, height);
    termkit::update(snapshot());
}

void close()
{
    termkit::finish();
}

int click()
{
    termkit::update(snapshot());
    int x = 0, y = 0;
    termkit::waitPress(x, y);
    return static_cast<int>(static_cast<std::uint32_t>(x) * 65536u + static_cast<std::uint32_t>(y));
}

void pause(float, int milliseconds)
{
    termkit::update(snapshot());
    termkit::waitFor(milliseconds);
}

void colorLookup(const char*, Color)
{
}

// New and removed shapes are painted by the next wait or repaint.
void shapeChanged(const Sprite&)
{
    termkit::update(snapshot());
}

void lookChanged(bool repaint)
{
    termkit::update(snapshot());
    if (repaint)
        termkit::paint();
}

void fillChanged(const Sprite&, bool, bool repaint)
{
    lookChanged(repaint);
}

void colorChanged(const Sprite&, Color, bool repaint)
{
    lookChanged(repaint);
}

const char* environmentHelp()
{
    return "  TERM              the type of the terminal, for the keypad drawn in it\n";
}

bool finishOutput()
{
    return true;
}

} // namespace terminalkit

const backend::Kit backend::terminalKit = {
    terminalkit::unusable,     terminalkit::open,         terminalkit::close,
    terminalkit::click,        terminalkit::pause,        terminalkit::colorLookup,
    terminalkit::shapeChanged, terminalkit::fillChanged,  terminalkit::colorChanged,
    terminalkit::shapeChanged, terminalkit::environmentHelp, terminalkit::finishOutput,
};
