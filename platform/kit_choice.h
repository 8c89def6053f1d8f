// What the program tells the kits before the keypad opens: how the
// desktop and the kits know it (its name, icon and buttons), and the
// command line's choice of a kit, with the options, examples and
// environment that --help and the manual list from the table of kits
// (platform/kits.cpp). The keypad itself is drawn through platform/kit.h.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace canvas {

// A button of the keypad as the kits may offer it by name: its label and
// centre, in the keypad table's order (button 1 first).
struct Button {
    const char* label;
    double x, y;
};

// How the desktop and the kits know the program: by its name, which a dock
// or task bar matches to the desktop entry; by its icon, iconSize by
// iconSize pixels of four bytes each (red, green, blue, alpha), row by row;
// and by its buttons, which a kit that does not draw (a press named on the
// command line, a menu of lines) offers by label and number. Everything
// given must last for the whole run. Called first, before options are
// chosen.
struct Application {
    const char* name = nullptr;
    const unsigned char* iconPixels = nullptr;
    int iconSize = 0;
    std::span<const Button> buttons;
};
void setApplication(const Application& application);

// The application's buttons as a numbered list, one a line ("N\tLABEL\n",
// from 1, in the keypad table's order): what --list prints and the line
// menu offers.
std::string buttonList();

// The command line's choice of a kit. Every kit that can be asked for has
// an option ("--window"), perhaps with an argument ("--press BUTTON"), and
// a line of help.
struct KitOption {
    const char* option;
    const char* argument;   // nullptr for none
    const char* help;
};
std::vector<KitOption> kitOptions();

// A command line for the help's examples, and what it does: one for each
// kit that has one.
struct KitExample {
    const char* command;
    const char* help;
};
std::vector<KitExample> kitExamples();

// Chooses the kit of the option, with its argument (nullptr for none).
// Returns "" when chosen, else why the argument cannot be taken (one line
// for standard error, after "calculator: "), which is a usage error.
// Without a call the kit is chosen when the canvas opens.
std::string chooseKit(const char* option, const char* argument);

// What the kits read from the environment, as lines for --help, or "".
std::string environmentHelp();

} // namespace canvas
