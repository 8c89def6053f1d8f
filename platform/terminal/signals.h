// The signals that end, stop or resize the program, while the keypad is on
// the terminal: their handlers only write the signal's number to a pipe,
// and the keypad's waits act on it, so that the terminal is only ever
// touched from the main flow of the program.
#pragma once

namespace termkit {

// Handlers for SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT and
// SIGWINCH, except those the program was started with ignored. False when
// the pipe cannot be made. Called before curses starts: curses leaves alone
// the signals that already have a handler.
bool watchSignals();

// The pipe's end to wait on, or -1.
int signalFd();

// The next signal waiting on the pipe, or 0.
int nextSignal();

// The handlers back as they were; returns the last signal still waiting that
// ends or stops the program, or 0.
int stopWatching();

// The signal's own action, once the terminal is given back: ends the program
// as the signal would have (a shell shows 128 + the number), or stops it.
void actOn(int sig);

} // namespace termkit
