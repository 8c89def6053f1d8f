// The key wait on a terminal. Line editing and echo are off for the one key;
// the signals that end or stop the program are watched for the length of the
// wait only (common/signal_watch.h), and put the terminal back first.
#include "platform/keywait.h"

#include "common/fail.h"
#include "common/signal_watch.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Puts the terminal in the given modes, whatever signal comes meanwhile.
void setModes(const termios& modes)
{
    while (tcsetattr(STDIN_FILENO, TCSANOW, &modes) != 0 && errno == EINTR) {
    }
}

// What the signals that came during the wait do, in the wait's own flow:
// SIGINT, SIGTERM, SIGHUP and SIGQUIT put the terminal back and end the
// program by the signal (a shell sees 128 + its number); Ctrl-Z puts it back
// while the program is stopped and takes it again when it goes on; SIGCONT
// takes it again (a shell may have reset it while the program was stopped).
void takeSignals(const termios& cooked, const termios& raw)
{
    while (int sig = console::nextSignal()) {
        if (sig == SIGCONT) {
            setModes(raw);
        } else if (sig == SIGTSTP) {
            setModes(cooked);
            console::takeCourse(SIGTSTP);
            setModes(raw);
        } else if (sig != SIGWINCH) {
            setModes(cooked);
            console::endBy(sig);
        }
    }
}

} // namespace

namespace keywait {

// A terminal that gives no key (hung up, closed) ends the program as the
// keypad ends it when it loses its terminal.
std::optional<int> terminalKey()
{
    termios cooked;
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &cooked) != 0)
        return std::nullopt;
    termios raw = cooked;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;

    // The handlers go in before the terminal changes, so that a signal
    // after the change always finds them there.
    if (!console::watchSignals(false))
        console::fail(1, "cannot watch for signals");
    setModes(raw);

    unsigned char c = 0;
    ssize_t got = -1;
    for (;;) {
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {console::signalFd(), POLLIN, 0}};
        int n = poll(fds, 2, -1);
        if (n < 0 && errno != EINTR && errno != EAGAIN)
            break;
        takeSignals(cooked, raw);
        if (n <= 0 || !(fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)))
            continue;
        got = read(STDIN_FILENO, &c, 1);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        break;
    }

    setModes(cooked);
    // A signal that came meanwhile (a hang-up's SIGHUP) ends the program
    // here, by its own course.
    console::endWatching();
    if (got != 1)
        console::fail(1, "lost the terminal");
    return c;
}

} // namespace keywait
