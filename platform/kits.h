// What a kit is: its entry in the one table of kits (platform/kits.cpp)
// and the operations it carries out once chosen. Seen by platform/ alone;
// platform/README.md tells how to add a kit.
#pragma once

#include "platform/kit.h"
#include "platform/kit_choice.h"

#include <string>
#include <vector>

namespace kits {

// What the shared canvas code tells every kit about: the shapes on the
// canvas in creation order, and the application (its name, icon and
// buttons). A kit in a module of its own is handed it when loaded.
struct Host {
    const std::vector<const Sprite*>& (*shapes)();
    const canvas::Application& (*application)();
};

// Every operation a kit carries out, called by the canvas code once the kit
// has been chosen and has said it can run here. The two marked "or nullptr"
// are for a kit that logs or writes files of its own; the others every kit
// has.
//
// Rules every kit keeps, beyond what each operation says:
// - Standard input belongs to the dialog. A kit takes no byte of it beyond
//   its own: the terminal keypad's keys while it shows (dropped as it
//   closes), the line menu's one line (read a byte at a time). What follows
//   (the dialog's numbers, typed ahead or piped) is left where it is, and a
//   kit that reads elsewhere (the window, the environment, the command
//   line) reads none.
// - Standard output carries the dialog's bytes alone: a kit writes nothing
//   there (the terminal keypad draws on the terminal, and gives it back as
//   it was before the dialog writes).
// - The end of a kit's input is Escape: when its source of presses ends
//   (the end of input at the line menu, the window manager's close request)
//   the run ends as after a press on no button, with no output and status
//   0. A source lost (a hang-up, a lost display) is a fault instead: one
//   line on standard error, status 1.
struct Ops {
    void (*open)(const char* title, int width, int height);
    void (*close)();
    // A press or a key. discardEarlier, on the first call of the run: the
    // presses and keys the person made before the keypad could be seen do
    // not count. For a window, those it queued before this call; for the
    // terminal keypad, the keys typed before its first wait. A source that
    // holds nothing that could come before (the line menu's reply, which
    // is typed after its list, the press named on the command line, the
    // scripted keys) ignores it and keeps what it has: a reply typed ahead
    // at the line menu is the reply.
    canvas::Input (*input)(bool discardEarlier);
    // milliseconds is trunc(seconds * 1000), already worked out.
    void (*pause)(float seconds, int milliseconds);
    // A notice that COLOR(name) gave color, or nullptr: for a kit that logs
    // what the program asks of it (the scripted kit).
    void (*colorNamed)(const char* name, Color color);
    void (*shapeAdded)(const Sprite& s);
    void (*fillChanged)(const Sprite& s, bool fill, bool repaint);
    void (*colorChanged)(const Sprite& s, Color color, bool repaint);
    void (*shapeRemoved)(const Sprite& s);
    void (*focus)(const Sprite* face);
    // As the program ends, or nullptr: false after a line on standard error
    // when what the kit writes to files of its own could not be written.
    bool (*finishOutput)();
};

// A kit's answer to whether it can run here: it can; it cannot, and its
// Kit::cannot says it all ("cannot open the display"); or it cannot
// because of a reason added to that ("cannot show the keypad in the
// terminal: standard input and output are not a terminal"). Made only
// through the three functions, so that no answer reads as another.
class Probe {
public:
    enum class Answer { canRun, cannot, cannotBecause };

    static constexpr Probe canRun() { return Probe(Answer::canRun, nullptr); }
    static constexpr Probe cannot() { return Probe(Answer::cannot, nullptr); }
    // reason lasts as long as the program (a literal, or a static string).
    static constexpr Probe cannotBecause(const char* reason) { return Probe(Answer::cannotBecause, reason); }

    constexpr Answer answer() const { return answer_; }
    // The reason of cannotBecause; nullptr for the other two.
    constexpr const char* reason() const { return reason_; }

private:
    constexpr Probe(Answer answer, const char* reason) : answer_(answer), reason_(reason) {}

    Answer answer_;
    const char* reason_;
};

// A kit whose libraries only it needs (FLTK and X, curses) lives in a module
// of its own (common/module.h), loaded only when that kit is tried, so that
// no other way in pays for loading them. The module exports one function,
// calculator_kit, which takes the host and returns the module.
struct Module {
    int version;            // interfaceVersion, as the module was built
    // Whether the kit can run here, now that its libraries are loaded.
    Probe (*probe)();
    Ops ops;
};

// The modules' interface version, set by the build (module::version of
// common/module.h, in every module's file name), raised whenever Host, Ops,
// Probe or Module change. A module carries it too, so that one of another
// version under this version's name is refused rather than called.
constexpr int interfaceVersion = CALC_MODULE_VERSION;

using ModuleEntry = const Module* (*)(const Host* host);

// One way of showing the keypad and taking its press.
struct Kit {
    const char* name = nullptr;         // in messages; a module's name (common/module.h)
    const char* option = nullptr;       // "--window", or nullptr when only chosen by itself
    const char* argument = nullptr;     // the option's argument in the help ("BUTTON"), or nullptr
    const char* help = nullptr;         // its line in --help and in the manual's OPTIONS
    const char* example = nullptr;      // a command line for the help's examples, or nullptr
    const char* exampleHelp = nullptr;  // what that command does
    const char* environment = "";       // its lines in the help's Environment section
    bool automatic = false;             // tried, in the table's order, when no option chooses
    const char* cannot = nullptr;       // how a message starts when it cannot run here
    const char* cannotLoad = nullptr;   // the same when its module cannot be loaded; nullptr: cannot
    const char* hint = nullptr;         // what it offers when no automatic kit can run, or nullptr
    // The option's argument, checked once the command line has been read:
    // "" when taken, else the one line of the usage error (status 2).
    // It may keep what it found (the press kit keeps the button), since
    // the kit is then the one chosen. nullptr: no argument.
    std::string (*accept)(const char* argument) = nullptr;
    // Whether it can run here, found without loading anything: the first
    // look, before a module is loaded (which has a probe of its own).
    // nullptr: it may run as far as can be told without loading.
    Probe (*probe)() = nullptr;
    const Ops* ops = nullptr;           // a kit built into the program; nullptr for a module
};

// The chosen kit's operations, once the canvas has opened (nullptr before).
const Ops* chosen();

// Chooses the kit, if the command line has not, and returns its operations;
// ends the program with a message when no kit can run here. Called as the
// canvas opens.
const Ops& start();

// The shapes currently on the canvas, in creation order (canvas.cpp).
const std::vector<const Sprite*>& shapes();

// The application, as every kit sees it.
const canvas::Application& application();

// The button a reply names: its number in the keypad table's order (from 1)
// or its label, any case; -1 for none. For the kits that offer the buttons
// by name.
int findButton(std::string_view reply);

// A press at the centre of the button (an index into the application's
// buttons), in whole keypad pixels: what a click there gives.
canvas::Input pressOn(int button);

// The operations of a kit that shows nothing and takes its press otherwise
// (the press named on the command line, the line menu): everything but open
// and input does nothing.
constexpr Ops showingNothing(void (*open)(const char*, int, int), canvas::Input (*input)(bool))
{
    return {open,
            [] {},
            input,
            [](float, int) {},
            nullptr,
            [](const Sprite&) {},
            [](const Sprite&, bool, bool) {},
            [](const Sprite&, Color, bool) {},
            [](const Sprite&) {},
            [](const Sprite*) {},
            nullptr};
}

} // namespace kits

// What the built-in kits supply to their entries in the table, each from a
// folder of its own.
namespace kits {

extern const Ops pressOps;     // platform/press
std::string acceptPress(const char* argument);

extern const Ops lineOps;      // platform/line
Probe probeLine();

extern const Ops scriptedOps;  // platform/scripted, in the tests' program only

extern const Ops webOps;       // platform/web, in the WebAssembly build only
Probe probeWeb();

} // namespace kits
