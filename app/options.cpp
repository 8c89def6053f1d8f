#include "app/options.h"

#include "common/fail.h"
#include "platform/kit_choice.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <string>
#include <string_view>
#include <vector>

#ifndef CALCULATOR_VERSION
#error "CALCULATOR_VERSION must be defined by the build"
#endif

namespace {

// The number of buttons is written out here, so it must be changed by hand along with the keypad
// table.
constexpr const char* about =
    "Usage: calculator [OPTION]\n"
    "Open a keypad of 36 buttons, take one press, and run the pressed button's\n"
    "operation as a dialog on the console: prompts on standard output, numbers\n"
    "typed on standard input, the result on standard output.\n"
    "The keypad opens in a window; without a display, in the terminal; on a\n"
    "terminal that cannot place its cursor, as a numbered list of the buttons.\n"
    "\n";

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

// The literals are joined at compile time, so CALCULATOR_VERSION has to be a quoted string.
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
    // exit runs the check that streams::guard registered, so guard must be called before handle;
    // _exit would skip it and could lose buffered text.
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
    // "--press BUTTON" makes 20 characters and gets 4 spaces; a name that reaches 24 leaves no
    // gap, so its help starts on the next line.
    out += out.size() < column ? std::string(column - out.size(), ' ') : "\n" + std::string(column, ' ');
    std::size_t at = column, pos = 0;
    while (pos < help.size()) {
        std::size_t end = help.find(' ', pos);
        if (end == std::string::npos)
            end = help.size();
        std::string word = help.substr(pos, end - pos);
        // With at 70, a word of 8 ends at 79 and stays, one of 9 wraps. The first test keeps a
        // word too long for any line from leaving an empty line before it.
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

// The program's own options, in the help's order after the kits' options
// (which come from the table of kits): each either answers (writes its
// text and ends the program) or sets what the run asks for besides its kit,
// and goes with any kit's option.
struct ProgramOption {
    const char* name;
    const char* help;
    std::string (*answer)();
    bool options::Run::*setting;
};

std::string help();

std::string versionText()
{
    return version;
}

const ProgramOption programOptions[] = {
    {"--accuracy",
     "after the dialog, report on standard error the true value and the error of each number it computed",
     nullptr, &options::Run::accuracy},
    {"--list", "list the buttons with their numbers and exit", canvas::buttonList, nullptr},
    {"--help", "display this help and exit", help, nullptr},
    {"--version", "output version information and exit", versionText, nullptr},
};

std::string help()
{
    std::string text = about;
    for (const canvas::KitOption& o : canvas::kitOptions())
        text += optionLine(std::string(o.option) + (o.argument ? std::string(" ") + o.argument : ""), o.help);
    for (const ProgramOption& o : programOptions)
        text += optionLine(o.name, o.help);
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

// The long options getopt_long reads: the kits' first, then the program's,
// each with a value of its own above every byte, so that no value can be
// taken for a short option.
class LongOptions {
public:
    static constexpr int firstValue = 0x100;

    explicit LongOptions(const std::vector<canvas::KitOption>& kitOptions)
    {
        for (const canvas::KitOption& o : kitOptions)
            add(o.option, o.argument ? required_argument : no_argument);
        for (const ProgramOption& o : programOptions)
            add(o.name, no_argument);
        table.push_back({nullptr, 0, nullptr, 0});
    }

    const option* data() const { return table.data(); }

    // The option's index in the order above, from getopt_long's value.
    static std::size_t index(int value) { return static_cast<std::size_t>(value - firstValue); }

    // "--press", from getopt_long's value; nullptr when the value is none
    // of these options'.
    const char* name(int value) const
    {
        return value >= firstValue && index(value) < names.size() ? names[index(value)] : nullptr;
    }

    // The options whose names start with what the argument names before
    // any "=": more than one when an abbreviation is ambiguous.
    std::vector<const char*> startingWith(const char* argument) const
    {
        const std::string_view given = std::string_view(argument).substr(0, std::strcspn(argument, "="));
        std::vector<const char*> found;
        for (const char* n : names)
            if (std::string_view(n).starts_with(given))
                found.push_back(n);
        return found;
    }

private:
    void add(const char* name, int argument)
    {
        // getopt_long's names leave out the leading "--".
        table.push_back({name + 2, argument, nullptr, firstValue + static_cast<int>(names.size())});
        names.push_back(name);
    }

    std::vector<option> table;
    std::vector<const char*> names;
};

// What getopt_long refused (it returned '?' or ':'), as GNU programs word
// it. The argument it stopped at is argv[optind - 1].
std::string refusal(int returned, const LongOptions& options, const char* argument)
{
    if (returned == ':')
        return std::string("option '") + options.name(optopt) + "' requires an argument";
    if (const char* name = options.name(optopt))
        return std::string("option '") + name + "' doesn't allow an argument";
    if (optopt != 0)
        return "invalid option -- " + console::quoted(std::string(1, static_cast<char>(optopt)));
    const std::vector<const char*> possible = options.startingWith(argument);
    if (std::string_view(argument).starts_with("--") && possible.size() > 1) {
        std::string text = "option " + console::quoted(argument) + " is ambiguous; possibilities:";
        for (const char* name : possible)
            text += std::string(" '") + name + "'";
        return text;
    }
    return "unrecognized option " + console::quoted(argument);
}

} // namespace

namespace options {

std::vector<const char*> programOptionNames()
{
    std::vector<const char*> names;
    for (const ProgramOption& o : programOptions)
        names.push_back(o.name);
    return names;
}

Run handle(int argc, char** argv)
{
    Run run;
    const std::vector<canvas::KitOption> kitOptions = canvas::kitOptions();
    const LongOptions longOptions(kitOptions);
    const ProgramOption* answering = nullptr;
    const canvas::KitOption* chosen = nullptr;
    const char* argument = nullptr;

    // The whole command line is read before anything is done, so that any
    // argument the program does not take is a usage error, even after
    // --help. A leading ':' in the short options (there are none) has
    // getopt_long tell a missing argument apart and print nothing itself.
    opterr = 0;
    int value;
    while ((value = getopt_long(argc, argv, ":", longOptions.data(), nullptr)) != -1) {
        if (!longOptions.name(value))
            usageError(refusal(value, longOptions, argv[optind - 1]));
        const std::size_t index = LongOptions::index(value);
        if (index >= kitOptions.size()) {
            const ProgramOption& o = programOptions[index - kitOptions.size()];
            if (o.setting)
                run.*o.setting = true;
            else if (!answering)
                answering = &o;
            continue;
        }
        const canvas::KitOption* o = &kitOptions[index];
        if (chosen && chosen != o)
            usageError(std::string("options '") + chosen->option + "' and '" + o->option +
                       "' cannot be used together");
        if (o->argument && argument && std::strcmp(argument, optarg) != 0)
            usageError(std::string("option '") + o->option + "' given twice");
        chosen = o;
        if (o->argument)
            argument = optarg;
    }
    // The program takes no operands; "--" alone only ends the options.
    if (optind < argc)
        usageError("extra operand " + console::quoted(argv[optind]));
    if (answering)
        answer(answering->answer());
    if (!chosen)
        return run;
    std::string why = canvas::chooseKit(chosen->option, argument);
    if (!why.empty())
        console::fail(2, why);
    return run;
}

} // namespace options
