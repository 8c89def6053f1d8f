// The console's key wait. On a terminal, line editing and echo are off for
// the one key; handlers for the signals that end or stop the program are in
// place for the length of the wait only, and put the terminal back first.
#include "common/keywait.h"

#include "common/console.h"

#include <cerrno>
#include <csignal>
#include <termios.h>
#include <unistd.h>

namespace {

// The terminal as the wait found it, and as the wait wants it.
termios cooked;
termios raw;
// 1 while the wait is on: the handlers then know that the terminal is the
// wait's to put back or to take again.
volatile std::sig_atomic_t waiting = 0;

constexpr int handled[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT};
constexpr int handledCount = sizeof handled / sizeof handled[0];
struct sigaction previous[handledCount];
bool replaced[handledCount];
struct sigaction stopAction;

sigset_t handledSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (int sig : handled)
        sigaddset(&set, sig);
    return set;
}

void setDefault(int sig)
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
}

void unblock(int sig)
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

// SIGINT, SIGTERM, SIGHUP, SIGQUIT: the terminal back, then the signal again
// with its default action, so that the program ends as it would have without
// the handler (a shell sees 128 + the signal's number).
void onEnd(int sig)
{
    if (waiting)
        tcsetattr(STDIN_FILENO, TCSANOW, &cooked);
    setDefault(sig);
    unblock(sig);
    raise(sig);
}

// SIGTSTP: the terminal back while the program is stopped; raw again when it
// goes on (or at once, where the stop is discarded for an orphaned process
// group).
void onStop(int)
{
    int saved = errno;
    if (waiting)
        tcsetattr(STDIN_FILENO, TCSANOW, &cooked);
    setDefault(SIGTSTP);
    unblock(SIGTSTP);
    raise(SIGTSTP);
    if (waiting)
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    sigaction(SIGTSTP, &stopAction, nullptr);
    errno = saved;
}

// SIGCONT: a shell may have reset the terminal while the program was
// stopped, so the wait takes it again.
void onContinue(int)
{
    int saved = errno;
    if (waiting)
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    errno = saved;
}

void install()
{
    for (int i = 0; i < handledCount; ++i) {
        int sig = handled[i];
        struct sigaction action = {};
        action.sa_handler = sig == SIGTSTP ? onStop : sig == SIGCONT ? onContinue : onEnd;
        // Each handler runs with the others held back, so that none of them
        // undoes what another has just done to the terminal.
        action.sa_mask = handledSet();
        if (sig == SIGTSTP)
            stopAction = action;
        sigaction(sig, nullptr, &previous[i]);
        // A signal the program was started with ignored (nohup, a
        // background job) stays ignored.
        replaced[i] = sig == SIGCONT || previous[i].sa_handler != SIG_IGN;
        if (replaced[i])
            sigaction(sig, &action, nullptr);
    }
}

void uninstall()
{
    for (int i = 0; i < handledCount; ++i)
        if (replaced[i])
            sigaction(handled[i], &previous[i], nullptr);
}

// One key from the terminal; -2 when standard input is no terminal.
int terminalKey()
{
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &cooked) != 0)
        return -2;
    raw = cooked;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;

    // The signals wait while the handlers go in and the terminal changes,
    // and again while it is put back and the handlers go out: a signal that
    // comes in meanwhile is taken afterwards, by whichever action is then in
    // place.
    sigset_t set = handledSet();
    sigset_t mask;
    sigprocmask(SIG_BLOCK, &set, &mask);
    install();
    waiting = 1;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    sigprocmask(SIG_SETMASK, &mask, nullptr);

    unsigned char c = 0;
    ssize_t got;
    do
        got = read(STDIN_FILENO, &c, 1);
    while (got < 0 && errno == EINTR);

    sigprocmask(SIG_BLOCK, &set, nullptr);
    tcsetattr(STDIN_FILENO, TCSANOW, &cooked);
    waiting = 0;
    uninstall();
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    return got == 1 ? c : -1;
}

} // namespace

namespace console {

int waitKey()
{
    flush();
    // On a terminal, wait for a fresh key press: anything left over from the
    // last typed line does not count as the key.
    if (readsStandardInput()) {
        int key = terminalKey();
        if (key != -2)
            return key;
    }
    // Not a terminal: take one character of what the dialogs read, whatever
    // their reads have met.
    return readCharacter();
}

} // namespace console
