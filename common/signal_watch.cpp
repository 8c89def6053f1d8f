#include "common/signal_watch.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace console {

namespace {

constexpr int watched[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH};
struct sigaction before[std::size(watched)];
bool installed[std::size(watched)] = {};
int signalPipe[2] = {-1, -1};

void onSignal(int sig)
{
    int saved = errno;
    unsigned char byte = static_cast<unsigned char>(sig);
    if (write(signalPipe[1], &byte, 1) < 0) {
        // The pipe is full: signals enough are already waiting.
    }
    errno = saved;
}

} // namespace

bool watchSignals(bool resizes)
{
    if (signalPipe[0] >= 0)
        return true;
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    for (std::size_t i = 0; i < std::size(watched); ++i) {
        const int sig = watched[i];
        if (sig == SIGWINCH && !resizes)
            continue;
        sigaction(sig, nullptr, &before[i]);
        // A signal ignored when the program started stays ignored, as the
        // shell asked (a background job keeps ignoring Ctrl-C). SIGCONT
        // continues the program whatever its handler: watching it only
        // tells the part to take the terminal again.
        if (before[i].sa_handler == SIG_IGN && sig != SIGCONT)
            continue;
        struct sigaction action = {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(sig, &action, nullptr);
        installed[i] = true;
    }
    return true;
}

int signalFd()
{
    return signalPipe[0];
}

int nextSignal()
{
    unsigned char byte = 0;
    if (signalPipe[0] < 0 || read(signalPipe[0], &byte, 1) != 1)
        return 0;
    return byte;
}

int stopWatching()
{
    if (signalPipe[0] < 0)
        return 0;
    for (std::size_t i = 0; i < std::size(watched); ++i) {
        if (installed[i])
            sigaction(watched[i], &before[i], nullptr);
        installed[i] = false;
    }
    int waiting = 0;
    while (int sig = nextSignal())
        if (sig != SIGWINCH && sig != SIGCONT)
            waiting = sig;
    close(signalPipe[0]);
    close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
    return waiting;
}

void takeCourse(int sig)
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    struct sigaction saved;
    sigaction(sig, &action, &saved);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    if (sig != SIGTSTP)
        _exit(128 + sig);
    // Continued (or, in an orphaned process group, never stopped): the
    // handler back for the next Ctrl-Z.
    sigaction(sig, &saved, nullptr);
}

} // namespace console
