// The real program's kit: the keypad in a window when a display can be
// opened, else in the terminal the program runs in, unless the command line
// asked for one of them (canvas::useDevice). The choice is made when the
// canvas opens; every later call goes to the chosen kit.
#include "platform/backend.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const backend::Kit* chosen = nullptr;

[[noreturn]] void refuse(const std::string& why)
{
    std::fprintf(stderr, "calculator: %s\n", why.c_str());
    std::exit(1);
}

const backend::Kit& choose()
{
    const backend::Kit& window = backend::windowKit;
    const backend::Kit& terminal = backend::terminalKit;
    switch (kitcore::device()) {
    case canvas::Device::Window:
        return window;
    case canvas::Device::Terminal:
        if (std::string why = terminal.unusable(); !why.empty())
            refuse("cannot show the keypad in the terminal: " + why);
        return terminal;
    case canvas::Device::Any:
        break;
    }
    if (!*window.unusable())
        return window;
    // No display: the terminal, if the program runs in one. Otherwise the
    // window kit reports the display it cannot open.
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
        return window;
    if (std::string why = terminal.unusable(); !why.empty())
        refuse("cannot open the display, and " + why);
    return terminal;
}

const backend::Kit& kit()
{
    if (!chosen)
        chosen = &choose();
    return *chosen;
}

} // namespace

namespace backend {

void open(const char* title, int width, int height)
{
    kit().open(title, width, height);
}

void close()
{
    kit().close();
}

int click()
{
    return kit().click();
}

void pause(float seconds, int milliseconds)
{
    kit().pause(seconds, milliseconds);
}

void colorLookup(const char* name, Color result)
{
    kit().colorLookup(name, result);
}

void shapeAdded(const Sprite& s)
{
    kit().shapeAdded(s);
}

void fillChanged(const Sprite& s, bool fill, bool repaint)
{
    kit().fillChanged(s, fill, repaint);
}

void colorChanged(const Sprite& s, Color color, bool repaint)
{
    kit().colorChanged(s, color, repaint);
}

void shapeRemoved(const Sprite& s)
{
    kit().shapeRemoved(s);
}

bool finishOutput()
{
    return chosen ? chosen->finishOutput() : true;
}

const char* environmentHelp()
{
    static const std::string both = std::string(windowKit.environmentHelp()) + terminalKit.environmentHelp();
    return both.c_str();
}

} // namespace backend
