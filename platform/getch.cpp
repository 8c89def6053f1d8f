// Key wait shared by both kits.
#include "platform/kit.h"

#include <iostream>
#include <termios.h>
#include <unistd.h>

namespace {

// The buffer std::cin reads when the program starts. A caller that hands
// std::cin another buffer (the fuzzer does) takes its key from that buffer,
// never from the terminal.
std::streambuf* const startupInput = std::cin.rdbuf();

} // namespace

int getch()
{
    std::cout.flush();
    // On a terminal, wait for a fresh key press: anything left over from
    // the last typed line does not count as the key.
    if (std::cin.rdbuf() == startupInput && isatty(STDIN_FILENO)) {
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
