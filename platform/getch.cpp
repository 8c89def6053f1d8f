// Key wait shared by both kits.
#include "platform/kit.h"

#include "common/console.h"

#include <iostream>
#include <termios.h>
#include <unistd.h>

int getch()
{
    std::cout.flush();
    // On a terminal, wait for a fresh key press: anything left over from
    // the last typed line does not count as the key.
    // A caller that hands std::cin another buffer (the fuzzer does) takes
    // its key from that buffer, never from the terminal.
    if (console::readsStandardInput() && isatty(STDIN_FILENO)) {
        termios saved;
        if (tcgetattr(STDIN_FILENO, &saved) == 0) {
            termios raw = saved;
            raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
            raw.c_cc[VMIN] = 1;
            raw.c_cc[VTIME] = 0;
            tcsetattr(STDIN_FILENO, TCSANOW, &raw);
            unsigned char c = 0;
            ssize_t got = read(STDIN_FILENO, &c, 1);
            tcsetattr(STDIN_FILENO, TCSANOW, &saved);
            return got == 1 ? c : -1;
        }
    }
    // Not a terminal: take one character from the same buffer the dialogs
    // read from, whatever state the stream is in.
    return std::cin.rdbuf()->sbumpc();
}
