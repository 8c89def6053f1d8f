#include "app/options.h"

#include "common/fail.h"
#include "platform/kit_choice.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifndef CALCULATOR_VERSION
#error "CALCULATOR_VERSION must be defined by the build"
#endif

namespace {

constexpr const char* about =
    "Usage: calculator [OPTION]\n"
    "Open a keypad of 36 buttons, take one press, and run the pressed button's\n"
    "operation as a dialog on the console: prompts on standard output, numbers\n"
    "typed on standard input, the result on standard output.\n"
    "The keypad opens in a window; without a display, in the terminal; on a\n"
    "terminal that cannot place its cursor, as a numbered list of the buttons.\n"
    "\n";

constexpr const char* ownOptions =
    "      --accuracy        after the dialog, report on standard error the true\n"
    "                        value and the error of each number it computed\n"
    "      --list            list the buttons with their numbers and exit\n"
    "      --help            display this help and exit\n"
    "      --version         output version information and exit\n";

constexpr const char* keys =
    "\n"
    "Keys, in the keypad: Tab and Shift-Tab move the focus from button to button,\n"
    "the arrow keys to the nearest button in their direction, and typed letters\n"
    "to the next button whose label starts with them; Enter or Space presses the\n"
    "button with the focus; Escape ends without a dialog.\n";

constexpr const char* accuracyHelp =
    "\n"
    "The accuracy report: the calculator's own series carry truncation errors, on\n"
    "purpose. With --accuracy, once the dialog has ended (at the Matrix key wait,\n"
    "before the key), one line on standard error for each number it computed and\n"
    "printed: the printed value, the true value to six significant digits (more\n"
    "where the six agree, with the held value to as many), the relative error (the\n"
    "absolute error where the true value is 0), the error in ulps, and what made\n"
    "it. An ulp is the gap between neighbouring numbers of the type that held the\n"
    "result (double or float) where the true value lies.\n"
    "  $ printf '89\\n' | calculator --press cos --accuracy 2>&1 >/dev/null\n"
    "  calculator: Cosine of x: printed 0.0175601, true 0.0174524, relative error\n"
    "  +6.2e-03 (5.8e+04 ulp of a float); the square root of 1 - sin^2 by the\n"
    "  logarithm's and the exponential's series, stored as a float; the\n"
    "  logarithm's series falls short for a radicand this small, below about 0.001\n";

constexpr const char* statusHelp =
    "\n"
    "Exit status: 0 after the dialog, or after a press on no button or Escape;\n"
    "1 when no keypad can be shown here or the output cannot be written; 2 for a\n"
    "bad command line or setting.\n"
    "\n"
    "Full documentation: man calculator\n";

constexpr const char* version =
    "calculator " CALCULATOR_VERSION "\n"
    "Copyright (c) 2026 The Calculator developers\n"
    "License: Expat (MIT) <https://spdx.org/licenses/MIT.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// Writes the text to standard output and ends the program: status 0, or 1
// with a message when the text could not be written (the end-of-run check
// of app/streams.h sees to that).
[[noreturn]] void answer(const std::string& text)
{
    std::fputs(text.c_str(), stdout);
    std::exit(0);
}

// A usage error: the message and the pointer to --help on standard error,
// status 2.
[[noreturn]] void usageError(const std::string& message)
{
    console::fail(2, message + "\nTry 'calculator --help' for more information.");
}

// "  --press BUTTON        run ..." with the help wrapped at 79 columns
// under itself.
std::string optionLine(const std::string& name, const std::string& help)
{
    constexpr std::size_t column = 24, width = 79;
    std::string out = "      " + name;
    out += out.size() < column ? std::string(column - out.size(), ' ') : "\n" + std::string(column, ' ');
    std::size_t at = column, pos = 0;
    while (pos < help.size()) {
        std::size_t end = help.find(' ', pos);
        if (end == std::string::npos)
            end = help.size();
        std::string word = help.substr(pos, end - pos);
        if (at > column && at + 1 + word.size() > width) {
            out += "\n" + std::string(column, ' ');
            at = column;
        }
        if (at > column) {
            out += ' ';
            ++at;
        }
        out += word;
        at += word.size();
        pos = end + 1;
    }
    return out + "\n";
}

std::string help()
{
    std::string text = about;
    for (const canvas::KitOption& o : canvas::kitOptions())
        text += optionLine(std::string(o.option) + (o.argument ? std::string(" ") + o.argument : ""), o.help);
    text += ownOptions;
    text += keys;
    text += "\nExamples:\n";
    for (const canvas::KitExample& e : canvas::kitExamples())
        text += "  " + std::string(e.command) + "\n      " + e.help + "\n";
    text += "  calculator --list\n      the buttons, one a line, with their numbers\n";
    text += "  printf '89\\n' | calculator --press cos --accuracy\n"
            "      the cosine of 89 degrees, then its true value and error\n";
    std::string environment = canvas::environmentHelp();
    if (!environment.empty())
        text += "\nEnvironment:\n" + environment;
    return text + accuracyHelp + statusHelp;
}

// The kit option that argument is, with its argument when it takes one
// (from "--press=x^n" or the next argument); nullptr when it is none.
const canvas::KitOption* kitOption(const std::vector<canvas::KitOption>& options, const char* arg,
                                   const char*& value)
{
    for (const canvas::KitOption& o : options) {
        const std::size_t n = std::strlen(o.option);
        if (std::strncmp(arg, o.option, n) != 0)
            continue;
        if (arg[n] == '\0') {
            value = nullptr;
            return &o;
        }
        if (arg[n] == '=' && o.argument) {
            value = arg + n + 1;
            return &o;
        }
    }
    return nullptr;
}

} // namespace

namespace options {

Run handle(int argc, char** argv)
{
    Run run;
    const std::vector<canvas::KitOption> kitOptions = canvas::kitOptions();
    const char* chosen = nullptr;
    std::string argument;
    bool hasArgument = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--help") == 0)
            answer(help());
        if (std::strcmp(arg, "--version") == 0)
            answer(version);
        if (std::strcmp(arg, "--list") == 0)
            answer(canvas::buttonList());
        if (std::strcmp(arg, "--accuracy") == 0) {
            run.accuracy = true;
            continue;
        }
        const char* value = nullptr;
        const canvas::KitOption* o = kitOption(kitOptions, arg, value);
        if (!o)
            usageError(std::string("unrecognized option '") + arg + "'");
        if (o->argument && !value) {
            if (i + 1 >= argc)
                usageError(std::string("option '") + o->option + "' requires an argument");
            value = argv[++i];
        }
        if (chosen && std::strcmp(chosen, o->option) != 0)
            usageError(std::string("options '") + chosen + "' and '" + o->option + "' cannot be used together");
        chosen = o->option;
        if (o->argument) {
            if (hasArgument && argument != value)
                usageError(std::string("option '") + o->option + "' given twice");
            argument = value;
            hasArgument = true;
        }
    }
    if (!chosen)
        return run;
    std::string why = canvas::chooseKit(chosen, hasArgument ? argument.c_str() : nullptr);
    if (!why.empty())
        console::fail(2, why);
    return run;
}

} // namespace options
