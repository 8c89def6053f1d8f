#include "app/options.h"

#include "platform/kit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef CALCULATOR_VERSION
#error "CALCULATOR_VERSION must be defined by the build"
#endif

namespace {

constexpr const char* usage =
    "Usage: calculator [OPTION]\n"
    "Open a keypad of 36 buttons, take one press, and run the pressed button's\n"
    "operation as a dialog on the console: prompts on standard output, numbers\n"
    "typed on standard input, the result on standard output.\n"
    "\n"
    "      --help     display this help and exit\n"
    "      --version  output version information and exit\n";

constexpr const char* version =
    "calculator " CALCULATOR_VERSION "\n"
    "Copyright (c) 2026 The Calculator developers\n"
    "License: Expat (MIT) <https://spdx.org/licenses/MIT.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

constexpr const char* manual = "\nFull documentation: man calculator\n";

// Writes the text to standard output and ends the program: status 0, or 1
// with a message when the text could not be written (the end-of-run check
// of app/streams.h sees to that).
[[noreturn]] void answer(const char* first, const char* second = "", const char* third = "")
{
    std::fputs(first, stdout);
    std::fputs(second, stdout);
    std::fputs(third, stdout);
    std::exit(0);
}

} // namespace

namespace options {

void handle(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0)
            answer(usage, canvas::environmentHelp(), manual);
        if (std::strcmp(argv[i], "--version") == 0)
            answer(version);
        std::fprintf(stderr,
                     "calculator: unrecognized option '%s'\n"
                     "Try 'calculator --help' for more information.\n",
                     argv[i]);
        std::exit(2);
    }
}

} // namespace options
