// The terminal kit under the shared canvas code: hands the canvas's shapes
// to the curses screen and its press back in canvas units. Built as a module
// of its own (see platform/kits.h): curses is loaded only when the terminal
// is tried.
#include "platform/kits.h"
#include "platform/terminal/curses_screen.h"

namespace {

const kits::Host* host = nullptr;

std::vector<termkit::Shape> snapshot()
{
    std::vector<termkit::Shape> all;
    for (const Sprite* s : host->shapes()) {
        Color c = s->color();
        all.push_back({s->kind() == Sprite::Kind::Rectangle, s->x(), s->y(), s->width(), s->height(), s->message(),
                       s->filled(), c.r, c.g, c.b});
    }
    return all;
}

kits::Probe probe()
{
    static std::string why;
    why = termkit::unusable();
    return why.empty() ? kits::Probe::canRun() : kits::Probe::cannotBecause(why.c_str());
}

// The shapes are handed over when they are to be painted: not at each one
// made, which would copy the whole canvas 72 times as the keypad is built.
bool changed = true;

void handOver()
{
    if (changed)
        termkit::update(snapshot());
    changed = false;
}

void open(const char*, int width, int height)
{
    termkit::start(width, height);
    changed = true;
}

void close()
{
    termkit::finish();
}

canvas::Input input(bool discardEarlier)
{
    handOver();
    return termkit::waitInput(discardEarlier);
}

void pause(float, int milliseconds)
{
    handOver();
    termkit::waitFor(milliseconds);
}

// New and removed shapes are painted by the next wait or repaint.
void shapeChanged(const Sprite&)
{
    changed = true;
}

void lookChanged(bool repaint)
{
    changed = true;
    if (repaint) {
        handOver();
        termkit::paint();
    }
}

void fillChanged(const Sprite&, bool, bool repaint)
{
    lookChanged(repaint);
}

void colorChanged(const Sprite&, Color, bool repaint)
{
    lookChanged(repaint);
}

void focus(const Sprite* face)
{
    handOver();
    termkit::setFocus(face != nullptr, face ? face->x() : 0, face ? face->y() : 0);
}

const kits::Module module = {
    kits::interfaceVersion,
    probe,
    {open, close, input, pause, nullptr, shapeChanged, fillChanged, colorChanged, shapeChanged, focus, nullptr},
};

} // namespace

extern "C" [[gnu::visibility("default")]] const kits::Module* calculator_kit(const kits::Host* given)
{
    host = given;
    return &module;
}
