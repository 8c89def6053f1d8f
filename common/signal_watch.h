// The signals that end or stop the program (and, for a screen, resize it),
// while a part of the program has the terminal in a state of its own: the
// keypad drawn in the terminal, the key wait with its raw terminal. Their
// handlers only write the signal's number to a pipe; the part waits on the
// pipe beside its input and acts in the program's main flow, where it may
// put the terminal back, and then lets the signal take its course. One way
// for every such part to give the terminal back and end on a signal.
#pragma once

#include <cstdlib>

namespace console {

// Handlers for SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGTSTP, except those
// the program was started with ignored (nohup, a background job), and for
// SIGCONT; with resizes, for SIGWINCH too. False when the pipe cannot be
// made. A part that uses curses calls it before curses starts: curses
// leaves alone the signals that already have a handler.
bool watchSignals(bool resizes);

// The pipe's end to wait on, or -1 when not watching.
int signalFd();

// The next signal waiting on the pipe, or 0.
int nextSignal();

// The handlers back as they were; returns the last signal still waiting
// that ends or stops the program, or 0.
int stopWatching();

// The signal's own course, once the terminal is given back: ends the
// program as the signal would have (a shell shows 128 + the number), or, for
// SIGTSTP, stops it and returns when it is continued.
void takeCourse(int sig);

// The end of the watch, once the terminal is given back: the handlers back
// as they were, and the last signal still waiting that ends or stops the
// program takes its course (a Ctrl-Z stops it and returns when continued).
inline void endWatching()
{
    if (int sig = stopWatching())
        takeCourse(sig);
}

// Ends the program by a signal that ends it (any watched one but SIGTSTP,
// SIGCONT and SIGWINCH), once the terminal is given back: the handlers
// back as they were, then the signal's course, which for such a signal
// never returns. The _Exit after it only makes that plain to the compiler.
[[noreturn]] inline void endBy(int sig)
{
    stopWatching();
    takeCourse(sig);
    std::_Exit(128 + sig);
}

} // namespace console
