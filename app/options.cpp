#include "app/options.h"

#include "platform/kit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifndef CALCULATOR_VERSION
#error "CALCULATOR_VERSION must be defined by the build"
#endif

namespace {

constexpr const char* usage =
    "Usage: calculator [OPTION]\n"
    "Open a keypad of 36 buttons, take one press, and run the pressed button's\n"
    "operation as a dialog on the console: prompts on standard output, numbers\n"
    "typed on standard input, the result on standard output.\n"
    "The keypad opens in a window, or in the terminal when no display can be\n"
    "opened.\n"
    "\n"
    "      --terminal  show the keypad in the terminal, even with a display\n"
    "      --window    show the keypad in a window only\n"
    "      --help      display this help and exit\n"
    "      --version   output version information and exit\n";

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

// A usage error: the message and the pointer to --help on standard error,
// status 2.
[[noreturn]] void usageError(const std::string& message)
{
    std::fprintf(stderr,
                 "calculator: %s\n"
                 "Try 'calculator --help' for more information.\n",
                 message.c_str());
    std::exit(2);
}

} // namespace

namespace options {

void handle(int argc, char** argv)
{
    const char* device = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0)
            answer(usage, canvas::environmentHelp(), manual);
        if (std::strcmp(argv[i], "--version") == 0)
            answer(version);
        if (std::strcmp(argv[i], "--terminal") == 0 || std::strcmp(argv[i], "--window") == 0) {
            if (device && std::strcmp(device, argv[i]) != 0)
                usageError(std::string("options '") + device + "' and '" + argv[i] + "' cannot be used together");
            device = argv[i];
            continue;
        }
        usageError(std::string("unrecognized option '") + argv[i] + "'");
    }
    if (device)
        canvas::useDevice(std::strcmp(device, "--terminal") == 0 ? canvas::Device::Terminal : canvas::Device::Window);
}

} // namespace options
