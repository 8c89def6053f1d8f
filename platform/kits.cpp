// The one table of kits, and the choice among them.
//
// A kit is chosen by its option on the command line or, without one, as the
// canvas opens: the first automatic kit in the table that can run here.
// Kits whose libraries only they need live in modules of their own, loaded
// when the kit is tried (see kits.h).
#include "platform/kits.h"

#include "common/ascii.h"
#include "common/fail.h"

#include <cstdlib>
#include <cstring>
#include <string>

#if !defined(__EMSCRIPTEN__)
#include "common/module.h"

#include <unistd.h>
#endif

namespace {

#if !defined(__EMSCRIPTEN__)
bool isTerminal(int fd)
{
    return isatty(fd) == 1;
}

// The window: a display must be named before FLTK and X are loaded to try it.
kits::Probe probeWindow()
{
    const char* display = std::getenv("DISPLAY");
    return display && *display ? kits::Probe::canRun() : kits::Probe::cannot();
}

// The terminal keypad draws on standard output and reads standard input,
// through curses, which needs to know the terminal's type.
kits::Probe probeTerminal()
{
    const bool in = isTerminal(STDIN_FILENO), out = isTerminal(STDOUT_FILENO);
    if (!in || !out)
        return kits::Probe::cannotBecause(!in && !out ? "standard input and output are not a terminal"
                                          : !in       ? "standard input is not a terminal"
                                                      : "standard output is not a terminal");
    const char* term = std::getenv("TERM");
    if (!term || !*term)
        return kits::Probe::cannotBecause("TERM is not set, so the type of the terminal is not known");
    return kits::Probe::canRun();
}
#endif

const kits::Kit kitTable[] = {
#if defined(CALC_SCRIPTED_KIT)
    {
        .name = "scripted",
        .environment = "  KEYPAD_CLICK=X,Y  (this test build) the press, in whole pixels of the 500 by\n"
                       "                    700 keypad: X from 0 to 499, Y from 0 to 699\n"
                       "  KEYPAD_KEYS=KEYS  (this test build) keys typed before the press, separated\n"
                       "                    by blanks: Tab, BackTab, Left, Right, Up, Down, Enter,\n"
                       "                    Space, Escape or one printable character\n"
                       "  KEYPAD_LOG=FILE   (this test build) append every call of the graphics kit\n"
                       "                    to FILE, a regular file (made when missing)\n",
        .automatic = true,
        .cannot = "cannot take the press from the environment",
        .ops = &kits::scriptedOps,
    },
#endif
#if defined(__EMSCRIPTEN__)
    // In a web page there are no modules to load, no display and no
    // terminal: the page is the keypad, and its console the dialog's.
    {
        .name = "web",
        .automatic = true,
        .cannot = "cannot show the keypad",
        .probe = kits::probeWeb,
        .ops = &kits::webOps,
    },
#else
    {
        .name = "window",
        .option = "--window",
        .help = "show the keypad in a window only",
        .example = "calculator",
        .exampleHelp = "the keypad in a window, or in the terminal without a display",
        .environment = "  DISPLAY           the X display on which the keypad window opens\n"
                       "  CALCULATOR_SCALE  the window's scale, a number from 1 to 4; by default\n"
                       "                    the X resource Xft.dpi over 96, rounded to a quarter\n"
                       "  NO_AT_BRIDGE      1: the window stays off the desktop's accessibility bus\n",
        .automatic = true,
        .cannot = "cannot open the display",
        .cannotLoad = "cannot show the keypad in a window",
        .probe = probeWindow,
    },
    {
        .name = "terminal",
        .option = "--terminal",
        .help = "show the keypad in the terminal, even with a display",
        .example = "ssh -t host calculator --terminal",
        .exampleHelp = "the keypad in the terminal, even with X forwarding",
        .environment = "  TERM              the type of the terminal, for the keypad drawn in it\n"
                       "  NO_COLOR          when set and not empty, the terminal keypad in one colour\n",
        .automatic = true,
        .cannot = "cannot show the keypad in the terminal",
        .probe = probeTerminal,
    },
    {
        .name = "line",
        .option = "--line",
        .help = "offer the buttons as a numbered list on the terminal and read the choice",
        .example = "calculator --line",
        .exampleHelp = "a list of lines, for a screen reader, a braille display or a dumb terminal",
        .automatic = true,
        .cannot = "cannot offer the list of buttons",
        .probe = kits::probeLine,
        .ops = &kits::lineOps,
    },
    {
        .name = "press",
        .option = "--press",
        .argument = "BUTTON",
        .help = "run BUTTON's dialog at once, without a keypad: a label (any case) or its number from --list",
        .example = "printf '2\\n3\\n' | calculator --press x^n",
        .exampleHelp = "the dialog of x^n, for a script or a pipe",
        .hint = "'calculator --press BUTTON' runs a button's dialog without a keypad",
        .accept = kits::acceptPress,
        .ops = &kits::pressOps,
    },
#endif
};

canvas::Application app;

const kits::Kit* wanted = nullptr;
const kits::Ops* ops = nullptr;

#if !defined(__EMSCRIPTEN__)
// The modules. The WebAssembly build has none: every kit in its table is
// built in.
const kits::Host host = {kits::shapes, kits::application};

// Loads the kit's module; nullptr, with why, when it cannot be loaded.
const kits::Module* load(const kits::Kit& kit, std::string& why)
{
    auto entry = reinterpret_cast<kits::ModuleEntry>(module::load(kit.name, "calculator_kit", why));
    if (!entry)
        return nullptr;
    const kits::Module* loaded = entry(&host);
    if (!loaded || loaded->version != kits::interfaceVersion) {
        why = std::string("its module ") + kit.name + " is built for another version of the program";
        return nullptr;
    }
    return loaded;
}
#endif

// True when the probe says the kit cannot run here, with why: its reason,
// or "" when the kit's cannot says it all.
bool refused(const kits::Probe& probe, std::string& why)
{
    switch (probe.answer()) {
    case kits::Probe::Answer::canRun:
        return false;
    case kits::Probe::Answer::cannot:
        why.clear();
        return true;
    case kits::Probe::Answer::cannotBecause:
        why = probe.reason();
        return true;
    }
    return true;
}

// The kit's operations when it can run here; else nullptr, with why not
// ("" when its cannot says it all) and how the message starts.
const kits::Ops* tryKit(const kits::Kit& kit, const char*& cannot, std::string& why)
{
    cannot = kit.cannot;
    if (kit.probe && refused(kit.probe(), why))
        return nullptr;
    if (kit.ops)
        return kit.ops;
#if defined(__EMSCRIPTEN__)
    return nullptr;
#else
    const kits::Module* module = load(kit, why);
    if (!module) {
        if (kit.cannotLoad)
            cannot = kit.cannotLoad;
        return nullptr;
    }
    if (refused(module->probe(), why))
        return nullptr;
    return &module->ops;
#endif
}

std::string message(const char* cannot, const std::string& why)
{
    return why.empty() ? cannot : std::string(cannot) + ": " + why;
}

// The kit the command line asked for, or the first automatic one that can
// run here. When none can: the first one's message, the last one's reason
// (the least any of them asks for) and what the other kits offer instead.
const kits::Ops& choose()
{
    if (wanted) {
        const char* cannot;
        std::string why;
        const kits::Ops* found = tryKit(*wanted, cannot, why);
        if (!found)
            console::fail(1, message(cannot, why));
        return *found;
    }
    std::string first, last;
    for (const kits::Kit& kit : kitTable) {
        if (!kit.automatic)
            continue;
        const char* cannot;
        std::string why;
        if (const kits::Ops* found = tryKit(kit, cannot, why))
            return *found;
        if (first.empty())
            first = message(cannot, why);
        else
            last = why;
    }
    std::string text = first;
    if (!last.empty())
        text += ", and " + last;
    for (const kits::Kit& kit : kitTable)
        if (kit.hint)
            text += std::string("; ") + kit.hint;
    console::fail(1, text);
}

} // namespace

namespace kits {

const Ops* chosen()
{
    return ops;
}

const canvas::Application& application()
{
    return app;
}

// Opens the chosen kit; see canvas.cpp.
const Ops& start()
{
    if (!ops)
        ops = &choose();
    return *ops;
}

canvas::Input pressOn(int button)
{
    const canvas::Button& b = app.buttons[static_cast<std::size_t>(button)];
    canvas::Input in;
    in.press = true;
    in.x = static_cast<int>(b.x);
    in.y = static_cast<int>(b.y);
    return in;
}

int findButton(std::string_view reply)
{
    const std::span<const canvas::Button> buttons = app.buttons;
    if (!reply.empty() && reply.find_first_not_of("0123456789") == std::string_view::npos) {
        if (reply.size() > 3)
            return -1;
        int number = 0;
        for (char c : reply)
            number = number * 10 + (c - '0');
        return number >= 1 && number <= static_cast<int>(buttons.size()) ? number - 1 : -1;
    }
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        std::string_view label = buttons[i].label;
        if (label.size() == reply.size() && ascii::startsWithAnyCase(label, reply))
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace kits

namespace canvas {

void setApplication(const Application& application)
{
    app = application;
}

std::string buttonList()
{
    std::string text;
    for (std::size_t i = 0; i < app.buttons.size(); ++i)
        text += std::to_string(i + 1) + "\t" + app.buttons[i].label + "\n";
    return text;
}

std::vector<KitOption> kitOptions()
{
    std::vector<KitOption> options;
    for (const kits::Kit& kit : kitTable)
        if (kit.option)
            options.push_back({kit.option, kit.argument, kit.help});
    return options;
}

std::vector<KitExample> kitExamples()
{
    std::vector<KitExample> examples;
    for (const kits::Kit& kit : kitTable)
        if (kit.example)
            examples.push_back({kit.example, kit.exampleHelp});
    return examples;
}

std::string chooseKit(const char* option, const char* argument)
{
    for (const kits::Kit& kit : kitTable) {
        if (!kit.option || std::strcmp(kit.option, option) != 0)
            continue;
        if (kit.accept) {
            std::string why = kit.accept(argument ? argument : "");
            if (!why.empty())
                return why;
        }
        wanted = &kit;
        return "";
    }
    return std::string("no kit has the option '") + option + "'";
}

std::string environmentHelp()
{
    std::string lines;
    for (const kits::Kit& kit : kitTable)
        lines += kit.environment;
    return lines;
}

} // namespace canvas
