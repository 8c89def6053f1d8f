// The press named on the command line ("--press BUTTON"): no keypad is
// shown and nothing waits, so the button's dialog runs at once, for a
// script or a pipe. The press is at the button's centre and goes through
// the same hit test as a click there, so the run is the run of that click.
#include "platform/kits.h"

#include "common/fail.h"

namespace {

int pressed = -1;

void open(const char*, int, int) {}
void close() {}

canvas::Input input(bool)
{
    const canvas::Button& button = kits::application().buttons[static_cast<std::size_t>(pressed)];
    canvas::Input in;
    in.press = true;
    in.x = static_cast<int>(button.x);
    in.y = static_cast<int>(button.y);
    return in;
}

void pause(float, int) {}
void colorLookup(const char*, Color) {}
void shapeAdded(const Sprite&) {}
void fillChanged(const Sprite&, bool, bool) {}
void colorChanged(const Sprite&, Color, bool) {}
void shapeRemoved(const Sprite&) {}
void focus(const Sprite*) {}

bool finishOutput()
{
    return true;
}

} // namespace

namespace kits {

const Ops pressOps = {open, close, input, pause, colorLookup, shapeAdded, fillChanged, colorChanged, shapeRemoved,
                      focus, finishOutput};

std::string acceptPress(const char* argument)
{
    pressed = findButton(argument);
    if (pressed >= 0)
        return "";
    return "no button " + console::quoted(argument) + "; 'calculator --list' shows them";
}

} // namespace kits
