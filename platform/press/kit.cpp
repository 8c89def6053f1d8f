// The press named on the command line ("--press BUTTON"): no keypad is
// shown and nothing waits, so the button's dialog runs at once, for a
// script or a pipe. The press is at the button's centre and goes through
// the same hit test as a click there, so the run is the run of that click.
#include "platform/kits.h"

#include "common/fail.h"

namespace {

int pressed = -1;

void open(const char*, int, int) {}

canvas::Input input(bool)
{
    return kits::pressOn(pressed);
}

} // namespace

namespace kits {

const Ops pressOps = showingNothing(open, input);

std::string acceptPress(const char* argument)
{
    pressed = findButton(argument);
    if (pressed >= 0)
        return "";
    return "no button " + console::quoted(argument) + "; 'calculator --list' shows them";
}

} // namespace kits
