// The keypad drawn with curses on the program's own terminal. Signals are
// turned into bytes on a pipe by their handlers and acted on by the waits, so
// that the terminal is only ever touched from the main flow of the program.
#include "platform/terminal/curses_screen.h"

#include "common/fail.h"

#include <curses.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <iterator>
#include <linux/kd.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace termkit {

namespace {

using Clock = std::chrono::steady_clock;

// How long the end waits for the pressed button to come up, so that its
// report is not typed into the dialog.
constexpr int releaseWaitMs = 1000;
// How long curses waits for the rest of an escape sequence (a mouse report
// split on its way).
constexpr int escapeDelayMs = 250;

constexpr mmask_t leftPresses = BUTTON1_PRESSED | BUTTON1_CLICKED | BUTTON1_DOUBLE_CLICKED | BUTTON1_TRIPLE_CLICKED;

SCREEN* screen = nullptr;
int canvasWidth = 0, canvasHeight = 0;

std::vector<Shape> shapes;
// Worked out again when the shapes' geometry or the terminal's size changes.
bool geometryKnown = false;
Size smallest = {0, 0};
Size placedFor = {-1, -1};
Placement placement;

bool released = true;      // the left button is up since its last press
bool needResize = false;   // the terminal's size may have changed
bool needRedraw = false;   // the screen may not show what curses thinks it shows

// On a Linux console the mouse comes through gpm's socket, which curses
// reads inside its own calls only: the waits then look at the keys every
// consoleTickMs as well.
bool onConsole = false;
constexpr int consoleTickMs = 50;

// Colours: 0 on a monochrome terminal, else how many the terminal has.
int colours = 0;
struct Pair {
    short fg, bg;
};
std::vector<Pair> pairs;   // pair number i + 1

// --- Signals ---------------------------------------------------------------

constexpr int caught[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH};
struct sigaction before[std::size(caught)];
bool installed[std::size(caught)] = {};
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

void catchSignal(std::size_t i)
{
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(caught[i], &action, nullptr);
    installed[i] = true;
}

// Called before curses first starts: curses leaves alone the signals that
// already have a handler (and, for Ctrl-Z, only looks the first time).
bool installHandlers()
{
    if (signalPipe[0] >= 0)
        return true;
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    for (std::size_t i = 0; i < std::size(caught); ++i) {
        sigaction(caught[i], nullptr, &before[i]);
        // A signal ignored when the program started stays ignored, as the
        // shell asked (a background job keeps ignoring Ctrl-C).
        if (before[i].sa_handler == SIG_IGN)
            continue;
        catchSignal(i);
    }
    return true;
}

// Puts the handlers back as they were; returns the last signal still waiting
// on the pipe that ends or stops the program, or 0.
int restoreHandlers()
{
    if (signalPipe[0] < 0)
        return 0;
    for (std::size_t i = 0; i < std::size(caught); ++i) {
        if (installed[i])
            sigaction(caught[i], &before[i], nullptr);
        installed[i] = false;
    }
    int waiting = 0;
    unsigned char bytes[64];
    ssize_t n;
    while ((n = read(signalPipe[0], bytes, sizeof bytes)) > 0)
        for (ssize_t i = 0; i < n; ++i)
            if (bytes[i] != SIGWINCH && bytes[i] != SIGCONT)
                waiting = bytes[i];
    close(signalPipe[0]);
    close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
    return waiting;
}

// The signal's own action, with the terminal already given back: ends the
// program as the signal would have (a shell shows 128 + the number), or stops
// it.
void actOn(int sig)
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
    sigaction(sig, &saved, nullptr);
}

// --- Drawing ---------------------------------------------------------------

bool sameGeometry(const std::vector<Shape>& a, const std::vector<Shape>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Shape& s, const Shape& t) {
        return s.face == t.face && s.x == t.x && s.y == t.y && s.width == t.width && s.height == t.height &&
               s.text == t.text;
    });
}

// The nearest of the terminal's colours: the eight basic ones, or their
// bright forms for full components where there are sixteen or more.
short colourOf(const Shape& s)
{
    int index = (s.red >= 128 ? COLOR_RED : 0) | (s.green >= 128 ? COLOR_GREEN : 0) | (s.blue >= 128 ? COLOR_BLUE : 0);
    if (colours >= 16 && index != 0 && std::max({s.red, s.green, s.blue}) == 255)
        index += 8;
    return static_cast<short>(index);
}

chtype colourPair(short fg, short bg)
{
    for (std::size_t i = 0; i < pairs.size(); ++i)
        if (pairs[i].fg == fg && pairs[i].bg == bg)
            return COLOR_PAIR(static_cast<int>(i + 1));
    int number = static_cast<int>(pairs.size() + 1);
    if (number >= COLOR_PAIRS || init_pair(static_cast<short>(number), fg, bg) != OK)
        return A_REVERSE;
    pairs.push_back({fg, bg});
    return COLOR_PAIR(number);
}

bool whiteFill(const Shape& s)
{
    return s.red >= 128 && s.green >= 128 && s.blue >= 128;
}

// An outline is a key cap in reverse video (on a monochrome terminal,
// between brackets); a filled face takes its colour, or reverse video on a
// monochrome terminal unless it is white like the canvas.
chtype faceStyle(const Shape& face)
{
    if (!face.filled)
        return colours ? A_REVERSE : A_NORMAL;
    if (!colours)
        return whiteFill(face) ? A_NORMAL : A_REVERSE;
    return colourPair(COLOR_BLACK, colourOf(face));
}

chtype labelStyle(const Shape* face, const Shape& text)
{
    if (!face)
        return A_NORMAL;
    if (!face->filled || !colours)
        return faceStyle(*face);
    return colourPair(colourOf(text), colourOf(*face));
}

// The topmost face on the keypad's cell, or nullptr.
const Shape* faceAt(int col, int row)
{
    const Shape* found = nullptr;
    for (const Face& f : placement.layout.faces)
        if (col >= f.cols.first && col <= f.cols.last && row >= f.rows.first && row <= f.rows.last)
            found = &shapes[f.shape];
    return found;
}

void put(int col, int row, chtype ch)
{
    mvaddch(placement.top + row, placement.left + col, ch);
}

void drawKeypad()
{
    for (const Face& f : placement.layout.faces) {
        const Shape& face = shapes[f.shape];
        chtype style = faceStyle(face);
        for (int row = f.rows.first; row <= f.rows.last; ++row) {
            for (int col = f.cols.first; col <= f.cols.last; ++col)
                put(col, row, ' ' | style);
            if (!colours && !face.filled && f.cols.last > f.cols.first) {
                put(f.cols.first, row, '[' | style);
                put(f.cols.last, row, ']' | style);
            }
        }
    }
    for (const Label& label : placement.layout.labels) {
        const Shape& text = shapes[label.shape];
        for (const Line& line : label.lines) {
            for (std::size_t k = 0; k < line.text.size(); ++k) {
                int col = line.col + static_cast<int>(k);
                chtype ch = static_cast<unsigned char>(line.text[k]);
                put(col, line.row, ch | labelStyle(faceAt(col, line.row), text));
            }
        }
    }
}

void drawTooSmall(Size terminal)
{
    std::string message = "Make the terminal at least " + std::to_string(smallest.cols) + " by " +
                          std::to_string(smallest.rows) + " to show the keypad (it is " +
                          std::to_string(terminal.cols) + " by " + std::to_string(terminal.rows) + ").";
    // Word by word into lines of the terminal's width, in the middle.
    std::vector<std::string> lines(1);
    std::size_t pos = 0;
    while (pos < message.size()) {
        std::size_t end = std::min(message.find(' ', pos), message.size());
        std::string word = message.substr(pos, end - pos);
        pos = end + 1;
        if (!lines.back().empty() && static_cast<int>(lines.back().size() + 1 + word.size()) > terminal.cols)
            lines.emplace_back();
        lines.back() += lines.back().empty() ? word : " " + word;
    }
    int top = std::max(0, (terminal.rows - static_cast<int>(lines.size())) / 2);
    for (std::size_t i = 0; i < lines.size() && top + static_cast<int>(i) < terminal.rows; ++i) {
        int left = std::max(0, (terminal.cols - static_cast<int>(lines[i].size())) / 2);
        mvaddnstr(top + static_cast<int>(i), left, lines[i].c_str(), terminal.cols - left);
    }
}

void paintNow(bool whole)
{
    if (!screen)
        return;
    Size terminal = {COLS, LINES};
    if (!geometryKnown) {
        smallest = smallestFit(shapes, canvasWidth, canvasHeight);
        geometryKnown = true;
        placedFor = {-1, -1};
    }
    if (placedFor.cols != terminal.cols || placedFor.rows != terminal.rows) {
        placement = place(shapes, terminal, smallest, canvasWidth, canvasHeight);
        placedFor = terminal;
    }
    werase(stdscr);
    if (placement.fits)
        drawKeypad();
    else
        drawTooSmall(terminal);
    if (whole)
        clearok(curscr, TRUE);
    wnoutrefresh(stdscr);
    doupdate();
}

void applySize()
{
    winsize size = {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
        resizeterm(size.ws_row, size.ws_col);
}

// --- Input -----------------------------------------------------------------

[[noreturn]] void fail(const std::string& why)
{
    console::fail(1, why);
}

void closeScreen(bool awaitRelease);

// The terminal is gone (hung up, closed): nothing more can be read from it.
[[noreturn]] void lostTerminal()
{
    closeScreen(false);
    // The hang-up's SIGHUP, if it came already, ends the program.
    if (int sig = restoreHandlers())
        actOn(sig);
    fail("lost the terminal");
}

// Ctrl-Z: the terminal as the shell had it while stopped, the keypad back
// with the mouse on when the program is continued.
void suspend()
{
    endwin();
    actOn(SIGTSTP);
    needResize = true;
    needRedraw = true;
}

void takeSignals()
{
    unsigned char bytes[64];
    ssize_t n;
    while ((n = read(signalPipe[0], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < n; ++i) {
            int sig = bytes[i];
            if (sig == SIGWINCH) {
                needResize = true;
            } else if (sig == SIGCONT) {
                needRedraw = true;
            } else if (sig == SIGTSTP) {
                suspend();
            } else {
                closeScreen(false);
                restoreHandlers();
                actOn(sig);
            }
        }
    }
}

// Turns a press on the screen into canvas units; false off the keypad.
bool pressAt(int screenCol, int screenRow, int& x, int& y)
{
    if (!placement.fits)
        return false;
    int col = screenCol - placement.left;
    int row = screenRow - placement.top;
    if (col < 0 || col >= placement.grid.cols || row < 0 || row >= placement.grid.rows)
        return false;
    x = placement.grid.canvasX(col);
    y = placement.grid.canvasY(row);
    return true;
}

// The key as the keypad knows keys; Key::NoKey for any other.
canvas::Input keyOf(int ch)
{
    canvas::Input in;
    switch (ch) {
    case '\t':
        in.key = canvas::Key::Tab;
        break;
    case KEY_BTAB:
        in.key = canvas::Key::BackTab;
        break;
    case KEY_LEFT:
        in.key = canvas::Key::Left;
        break;
    case KEY_RIGHT:
        in.key = canvas::Key::Right;
        break;
    case KEY_UP:
        in.key = canvas::Key::Up;
        break;
    case KEY_DOWN:
        in.key = canvas::Key::Down;
        break;
    case '\r':
    case '\n':
    case KEY_ENTER:
        in.key = canvas::Key::Enter;
        break;
    case ' ':
        in.key = canvas::Key::Space;
        break;
    case 27:
        in.key = canvas::Key::Escape;
        break;
    default:
        if (ch > 0x20 && ch < 0x7f) {
            in.key = canvas::Key::Character;
            in.character = static_cast<char>(ch);
        }
        break;
    }
    return in;
}

// Reads every key waiting; returns true when it finds a left press on the
// keypad or a key the keypad knows, and inputWanted. keysRead tells whether
// anything came.
bool readKeys(bool inputWanted, canvas::Input& in, bool& keysRead)
{
    keysRead = false;
    int ch;
    while ((ch = wgetch(stdscr)) != ERR) {
        keysRead = true;
        // (KEY_RESIZE, which resizeterm queues, is not needed: the
        // SIGWINCH handler tells of every resize.)
        MEVENT event;
        if (ch != KEY_MOUSE) {
            in = keyOf(ch);
            if (inputWanted && in.key != canvas::Key::NoKey)
                return true;
            continue;
        }
        if (getmouse(&event) != OK)
            continue;
        if (event.bstate & BUTTON1_RELEASED)
            released = true;
        if (!(event.bstate & leftPresses))
            continue;
        // A click is a press read together with its release.
        released = !(event.bstate & BUTTON1_PRESSED);
        in = canvas::Input();
        if (inputWanted && pressAt(event.x, event.y, in.x, in.y)) {
            in.press = true;
            return true;
        }
    }
    return false;
}

// Waits on the terminal and the signal pipe; false once the deadline (if
// any) has passed. readable: the terminal has something to read.
bool await(const Clock::time_point* deadline, bool& readable)
{
    int timeout = -1;
    if (deadline) {
        auto left = std::chrono::duration_cast<std::chrono::microseconds>(*deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        timeout = static_cast<int>((left + 999) / 1000);
    }
    if (onConsole && (timeout < 0 || timeout > consoleTickMs))
        timeout = consoleTickMs;
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signalPipe[0], POLLIN, 0}};
    int n = poll(fds, signalPipe[0] >= 0 ? 2 : 1, timeout);
    if (n < 0 && errno != EINTR && errno != EAGAIN)
        lostTerminal();
    if (n > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)))
        lostTerminal();
    readable = n > 0 && (fds[0].revents & POLLIN);
    return true;
}

// A terminal that reads as ready but gives nothing, with nothing waiting in
// it, has been closed.
void checkNotClosed(bool readable, bool keysRead)
{
    int waiting = 0;
    if (readable && !keysRead && ioctl(STDIN_FILENO, FIONREAD, &waiting) == 0 && waiting == 0)
        lostTerminal();
}

// The wait of both waitInput and waitFor.
bool waitOn(bool inputWanted, const Clock::time_point* deadline, canvas::Input& in)
{
    bool readable = false;
    for (;;) {
        takeSignals();
        if (needResize) {
            needResize = false;
            applySize();
            needRedraw = true;
        }
        if (needRedraw) {
            needRedraw = false;
            paintNow(true);
        }
        bool keysRead = false;
        if (readKeys(inputWanted, in, keysRead))
            return true;
        checkNotClosed(readable, keysRead);
        if (needResize || needRedraw)
            continue;
        if (!await(deadline, readable))
            return false;
    }
}

void closeScreen(bool awaitRelease)
{
    if (!screen)
        return;
    canvas::Input in;
    bool keysRead = false;
    readKeys(false, in, keysRead);
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(releaseWaitMs);
    bool readable = false;
    while (awaitRelease && !released) {
        pollfd fd = {STDIN_FILENO, POLLIN, 0};
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || poll(&fd, 1, static_cast<int>(left)) <= 0 || (fd.revents & (POLLHUP | POLLERR | POLLNVAL)))
            break;
        readable = fd.revents & POLLIN;
        readKeys(false, in, keysRead);
        if (readable && !keysRead)
            break;
    }
    endwin();
    tcflush(STDIN_FILENO, TCIFLUSH);
    delscreen(screen);
    screen = nullptr;
}

void finishAtExit()
{
    closeScreen(true);
    restoreHandlers();
}

// A Linux virtual console (not a terminal emulator).
bool linuxConsole()
{
    char type = 0;
    return ioctl(STDIN_FILENO, KDGKBTYPE, &type) == 0;
}

// The gpm daemon, which brings the mouse to the Linux console, is running.
bool gpmRunning()
{
    struct stat st;
    return stat("/dev/gpmctl", &st) == 0 && S_ISSOCK(st.st_mode);
}

} // namespace

std::string unusable()
{
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
        return "standard input and output are not a terminal";
    const char* term = std::getenv("TERM");
    if (!term || !*term)
        return "TERM is not set, so the type of the terminal is not known";
    // A screen of its own that writes to /dev/null: curses answers every
    // question, and nothing reaches the terminal.
    std::FILE* sink = std::fopen("/dev/null", "w");
    if (!sink)
        return "cannot open /dev/null";
    // Its terminal description promises xterm's mouse reports, which the
    // console only sends through gpm.
    if (linuxConsole() && !gpmRunning())
        return "the Linux console has no mouse support without gpm (the gpm package)";
    std::string type = std::string("the terminal type '") + term + "'";
    if (!installHandlers())
        return "cannot watch for signals";
    std::string why;
    use_tioctl(TRUE);
    SCREEN* probe = newterm(term, sink, stdin);
    if (!probe) {
        why = type + " is not known";
    } else {
        set_term(probe);
        keypad(stdscr, TRUE);
        mousemask(ALL_MOUSE_EVENTS, nullptr);
        const char* move = tigetstr("cup");
        if (!has_mouse())
            why = type + " has no mouse support";
        else if (!move || move == reinterpret_cast<char*>(-1))
            why = type + " cannot move the cursor";
        endwin();
        delscreen(probe);
    }
    std::fclose(sink);
    if (!why.empty())
        restoreHandlers();
    return why;
}

void start(int width, int height)
{
    if (screen)
        return;
    canvasWidth = width;
    canvasHeight = height;
    std::fflush(stdout);
    if (!installHandlers())
        fail("cannot watch for signals");
    use_tioctl(TRUE);
    screen = newterm(nullptr, stdout, stdin);
    if (!screen) {
        restoreHandlers();
        fail("cannot use the terminal");
    }
    set_term(screen);
    cbreak();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    leaveok(stdscr, TRUE);
    curs_set(0);
    set_escdelay(escapeDelayMs);
    mouseinterval(0);
    mousemask(ALL_MOUSE_EVENTS, nullptr);
    if (!has_mouse()) {
        closeScreen(false);
        restoreHandlers();
        fail("the terminal has no mouse support");
    }
    onConsole = linuxConsole();
    colours = 0;
    if (has_colors() && start_color() == OK) {
        // The canvas in the terminal's own colours.
        use_default_colors();
        colours = COLORS >= 8 ? COLORS : 0;
    }
    pairs.clear();
    released = true;
    needResize = needRedraw = false;
    placedFor = {-1, -1};
    static bool registered = false;
    if (!registered)
        registered = std::atexit(finishAtExit) == 0;
}

void update(const std::vector<Shape>& now)
{
    if (!sameGeometry(shapes, now))
        geometryKnown = false;
    shapes = now;
}

void paint()
{
    paintNow(false);
}

canvas::Input waitInput()
{
    paintNow(false);
    canvas::Input in;
    while (!waitOn(true, nullptr, in)) {
    }
    return in;
}

void setFocus(bool, double, double)
{
}

void waitFor(int milliseconds)
{
    if (!screen) {
        usleep(static_cast<useconds_t>(milliseconds) * 1000);
        return;
    }
    paintNow(false);
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    canvas::Input in;
    waitOn(false, &deadline, in);
}

void finish()
{
    closeScreen(true);
    if (int sig = restoreHandlers())
        actOn(sig);
}

} // namespace termkit
