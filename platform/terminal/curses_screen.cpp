// The keypad's session on the program's own terminal: taking the terminal
// over and giving it back, reading its bytes, and the waits, which answer
// resizes and signals while they wait. The drawing is drawing.cpp's, the
// bytes' meaning input.cpp's; the signals come through the pipe of
// common/signal_watch.h, as for the key wait.
#include "platform/terminal/curses_screen.h"

#include "common/fail.h"
#include "common/signal_watch.h"
#include "platform/terminal/drawing.h"
#include "platform/terminal/input.h"
#include "platform/write_all.h"

#include <curses.h>
#include <term.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <linux/kd.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace termkit {

namespace {

using Clock = std::chrono::steady_clock;

// How long the end waits for the pressed button to come up, so that its
// report is not typed into the dialog.
constexpr int releaseWaitMs = 1000;
// How long the start of a sequence waits for the rest before it counts as
// Escape or as cut off (ESCDELAY in the environment, as curses has it).
constexpr int defaultEscapeDelayMs = 250;
// The last column and row an X10 report can name, counted from 0.
constexpr int x10Reach = 255 - 33;

// The mouse as xterm reports it: presses and releases, in SGR reports
// (which any column can be given in) where the terminal knows them.
constexpr const char* mouseOn = "\033[?1000h\033[?1006h";
constexpr const char* mouseOff = "\033[?1006l\033[?1000l";

const Hint keyboardHint = {
    "No mouse here: Tab, the arrows or a label's first letters choose a button, Enter presses it, Esc leaves",
    "No mouse: Tab or arrows choose, Enter presses, Esc leaves",
};
const Hint x10Hint = {
    "This terminal reports the mouse only up to column and row 223: make it smaller, or choose with Tab, "
    "the arrows and Enter",
    "Mouse reports stop at row 223: use Tab, arrows and Enter",
};

// The screen: made by unusable() when the keypad can be shown (so that the
// terminal's description is read once, for that check and for the screen
// alike), writing through a descriptor of its own; opened once start() has
// taken the terminal over.
SCREEN* screen = nullptr;
std::FILE* screenOutput = nullptr;
bool opened = false;
// The terminal's modes before the screen was made, when they could be read.
termios modesBefore;
bool modesKnown = false;
int canvasWidth = 0, canvasHeight = 0;

std::vector<Shape> shapes;
// Worked out again when the shapes' geometry or the terminal's size changes.
bool geometryKnown = false;
Size smallest = {0, 0};
Size placedFor = {-1, -1};
bool placedWithLine = false;   // the bottom row kept for the hint
Placement placement;

bool focused = false;
double focusX = 0, focusY = 0;
bool cursorShown = false;

bool released = true;      // the left button is up since its last press
bool needResize = false;   // the terminal's size may have changed
bool needRedraw = false;   // the screen may not show what curses thinks it shows

// The mouse: reported by the terminal as xterm does, or on a Linux console
// by gpm through curses, which reads gpm's socket inside its own calls only
// (the waits then look at the input every consoleTickMs as well); or none,
// and the keypad is used by keyboard.
enum class Mouse { None, Xterm, Gpm };
Mouse mouse = Mouse::None;
constexpr int consoleTickMs = 50;
// An X10 report came where X10 cannot reach every cell.
bool x10Seen = false;

// The bytes read and not yet taken, and when the last of them came.
std::string pending;
Clock::time_point lastByte;
int escapeDelayMs = defaultEscapeDelayMs;
std::vector<KeySequence> ownKeys;

// A capability's string, or nullptr when the terminal has none.
const char* capability(const char* name)
{
    char* value = tigetstr(name);
    return value && value != reinterpret_cast<char*>(-1) && *value ? value : nullptr;
}

// --- Drawing ---------------------------------------------------------------

bool sameGeometry(const std::vector<Shape>& a, const std::vector<Shape>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Shape& s, const Shape& t) {
        return s.face == t.face && s.x == t.x && s.y == t.y && s.width == t.width && s.height == t.height &&
               s.text == t.text;
    });
}

bool x10CannotReach()
{
    return COLS - 1 > x10Reach || LINES - 1 > x10Reach;
}

const Hint* hint()
{
    if (mouse == Mouse::None)
        return &keyboardHint;
    if (mouse == Mouse::Xterm && x10Seen && x10CannotReach())
        return &x10Hint;
    return nullptr;
}

// force: whatever the terminal was last told.
void showCursor(bool show, bool force = false)
{
    if (show == cursorShown && !force)
        return;
    cursorShown = show;
    leaveok(stdscr, show ? FALSE : TRUE);
    curs_set(show ? 1 : 0);
}

void paintNow(bool whole)
{
    if (!opened)
        return;
    const Hint* line = hint();
    const Size terminal = {COLS, LINES};
    if (!geometryKnown) {
        smallest = {0, 0};   // worked out by place() where needed
        geometryKnown = true;
        placedFor = {-1, -1};
    }
    if (placedFor.cols != terminal.cols || placedFor.rows != terminal.rows || placedWithLine != (line != nullptr)) {
        placement = place(shapes, terminal, smallest, canvasWidth, canvasHeight, line != nullptr);
        placedFor = terminal;
        placedWithLine = line != nullptr;
    }
    const Size least =
        placement.fits ? terminal : needed(shapes, smallest, canvasWidth, canvasHeight, line != nullptr);
    Scene scene = {shapes, placement, terminal, least, line, focused, focusX, focusY};
    bool cursor = draw(scene);
    showCursor(cursor);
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

// Bytes straight to the terminal, past curses's output (which has been
// flushed or is of no concern to them).
void writeAll(std::string_view bytes)
{
    kits::writeAll(STDOUT_FILENO, bytes);
}

// Straight to the terminal: the modes are the terminal's, not the screen's,
// so they need no place in curses's output.
void mouseReports(bool on)
{
    if (mouse != Mouse::Xterm)
        return;
    writeAll(on ? mouseOn : mouseOff);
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
    console::endWatching();
    fail("lost the terminal");
}

// Ctrl-Z: the terminal as the shell had it while stopped, the keypad back
// with the mouse on when the program is continued.
void suspend()
{
    mouseReports(false);
    endwin();
    console::takeCourse(SIGTSTP);
    mouseReports(true);
    showCursor(cursorShown, true);
    needResize = true;
    needRedraw = true;
}

void takeSignals()
{
    while (int sig = console::nextSignal()) {
        if (sig == SIGWINCH) {
            needResize = true;
        } else if (sig == SIGCONT) {
            needRedraw = true;
        } else if (sig == SIGTSTP) {
            suspend();
        } else {
            closeScreen(false);
            console::endBy(sig);
        }
    }
}

// Turns a press on the screen into canvas units; false off the keypad and
// on the hint's row. A press on a face's bracket, drawn on the blank column
// beside it, presses the face: it is the cell of the face next to it.
bool pressAt(int screenCol, int screenRow, int& x, int& y)
{
    if (!placement.fits || (placedWithLine && screenRow == LINES - 1))
        return false;
    int col = screenCol - placement.left;
    int row = screenRow - placement.top;
    if (col < 0 || col >= placement.grid.cols || row < 0 || row >= placement.grid.rows)
        return false;
    for (const Face& f : placement.layout.faces) {
        if (row < f.rows.first || row > f.rows.last || !bracketed(shapes[f.shape]))
            continue;
        if (col == f.cols.first - 1)
            col = f.cols.first;
        else if (col == f.cols.last + 1)
            col = f.cols.last;
    }
    x = placement.grid.canvasX(col);
    y = placement.grid.canvasY(row);
    return true;
}

// A left press on the screen cell: the input, a press of the canvas point
// under it, when inputWanted and the cell is on the keypad (in is reset
// either way).
bool pressTaken(int screenCol, int screenRow, bool inputWanted, canvas::Input& in)
{
    in = canvas::Input();
    if (inputWanted && pressAt(screenCol, screenRow, in.x, in.y)) {
        in.press = true;
        return true;
    }
    return false;
}

// A press through gpm, which curses hands over as KEY_MOUSE.
bool gpmPress(bool inputWanted, canvas::Input& in)
{
    MEVENT event;
    if (getmouse(&event) != OK)
        return false;
    constexpr mmask_t presses = BUTTON1_PRESSED | BUTTON1_CLICKED | BUTTON1_DOUBLE_CLICKED | BUTTON1_TRIPLE_CLICKED;
    if (event.bstate & BUTTON1_RELEASED)
        released = true;
    if (!(event.bstate & presses))
        return false;
    // A click is a press read together with its release.
    released = !(event.bstate & BUTTON1_PRESSED);
    return pressTaken(event.x, event.y, inputWanted, in);
}

// What a report does: a release lets the button up; a left press on the
// keypad is the input. An X10 report where X10 cannot name every cell may
// stand for another cell than the one pressed: it presses nothing, and the
// bottom line says why.
bool reportTaken(const MouseReport& report, bool inputWanted, canvas::Input& in)
{
    if (report.release) {
        released = true;
        return false;
    }
    if (!report.leftPress())
        return false;
    released = false;
    if (report.x10 && x10CannotReach()) {
        if (!x10Seen) {
            x10Seen = true;
            needRedraw = true;
        }
        return false;
    }
    return pressTaken(report.col, report.row, inputWanted, in);
}

// Takes the pending bytes in order; true at the first key the keypad knows
// or left press on it, when inputWanted.
bool takePending(bool inputWanted, canvas::Input& in)
{
    while (!pending.empty()) {
        const bool quiet = Clock::now() - lastByte >= std::chrono::milliseconds(escapeDelayMs);
        Event e = decode(pending, ownKeys, quiet);
        if (e.kind == Event::Kind::Incomplete)
            return false;
        pending.erase(0, e.length);
        // While the keypad does not fit, no key acts on the buttons, which
        // are not shown: Escape alone leaves (Ctrl-C and Ctrl-Z are signals).
        if (e.kind == Event::Kind::Key && inputWanted && (placement.fits || e.key == canvas::Key::Escape)) {
            in = canvas::Input();
            in.key = e.key;
            in.character = e.character;
            return true;
        }
        if (e.kind == Event::Kind::Mouse && reportTaken(e.mouse, inputWanted, in))
            return true;
    }
    return false;
}

// Reads every byte waiting, then takes them; returns true when it finds a
// left press on the keypad or a key the keypad knows, and inputWanted.
// bytesRead tells whether anything came.
bool readInput(bool inputWanted, canvas::Input& in, bool& bytesRead)
{
    bytesRead = false;
    int ch;
    while ((ch = wgetch(stdscr)) != ERR) {
        bytesRead = true;
        if (ch == KEY_MOUSE) {
            if (gpmPress(inputWanted, in))
                return true;
        } else if (ch >= 0 && ch <= 0xff) {
            pending += static_cast<char>(ch);
            lastByte = Clock::now();
        }
    }
    return takePending(inputWanted, in);
}

// Waits on the terminal and the signal pipe; false once the deadline (if
// any) has passed. readable: the terminal has something to read.
bool await(const Clock::time_point* deadline, bool& readable)
{
    auto until = [](Clock::time_point t) {
        auto left = std::chrono::duration_cast<std::chrono::microseconds>(t - Clock::now()).count();
        return left <= 0 ? 0 : static_cast<int>((left + 999) / 1000);
    };
    int timeout = -1;
    if (deadline) {
        if (Clock::now() >= *deadline)
            return false;
        timeout = until(*deadline);
    }
    // The start of a sequence: taken as it is once the terminal is quiet.
    if (!pending.empty()) {
        int quiet = until(lastByte + std::chrono::milliseconds(escapeDelayMs));
        timeout = timeout < 0 ? quiet : std::min(timeout, quiet);
    }
    if (mouse == Mouse::Gpm && (timeout < 0 || timeout > consoleTickMs))
        timeout = consoleTickMs;
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {console::signalFd(), POLLIN, 0}};
    int n = poll(fds, console::signalFd() >= 0 ? 2 : 1, timeout);
    if (n < 0 && errno != EINTR && errno != EAGAIN)
        lostTerminal();
    if (n > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)))
        lostTerminal();
    readable = n > 0 && (fds[0].revents & POLLIN);
    return true;
}

// A terminal that reads as ready but gives nothing, with nothing waiting in
// it, has been closed.
void checkNotClosed(bool readable, bool bytesRead)
{
    int waiting = 0;
    if (readable && !bytesRead && ioctl(STDIN_FILENO, FIONREAD, &waiting) == 0 && waiting == 0)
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
        bool bytesRead = false;
        if (readInput(inputWanted, in, bytesRead))
            return true;
        // (readable tells of the last wait alone.)
        checkNotClosed(readable, bytesRead);
        readable = false;
        if (needResize || needRedraw)
            continue;
        if (!await(deadline, readable))
            return false;
    }
}

// A terminal without an alternate screen (vt100) would keep the keypad
// above the dialog: it is cleared, and the dialog starts at the top.
std::string clearing;

int collect(int c)
{
    clearing += static_cast<char>(c);
    return c;
}

void clearWithoutAlternateScreen()
{
    if (capability("smcup") || !capability("clear"))
        return;
    clearing.clear();
    tputs(capability("clear"), LINES, collect);
    writeAll(clearing);
}

// A screen made and never opened (for a terminal that cannot show the
// keypad), gone again with not a byte written to the terminal (what curses
// holds for it goes to /dev/null) and the terminal's modes as they were.
void unmake()
{
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
        dup3(null, fileno(screenOutput), O_CLOEXEC);
        close(null);
    }
    delscreen(screen);
    std::fclose(screenOutput);
    screen = nullptr;
    screenOutput = nullptr;
    if (modesKnown)
        tcsetattr(STDOUT_FILENO, TCSANOW, &modesBefore);
}

void closeScreen(bool awaitRelease)
{
    if (!opened) {
        if (screen)
            unmake();
        return;
    }
    canvas::Input in;
    bool bytesRead = false;
    readInput(false, in, bytesRead);
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(releaseWaitMs);
    while (awaitRelease && !released) {
        pollfd fd = {STDIN_FILENO, POLLIN, 0};
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || poll(&fd, 1, static_cast<int>(left)) <= 0 || (fd.revents & (POLLHUP | POLLERR | POLLNVAL)))
            break;
        bool readable = fd.revents & POLLIN;
        readInput(false, in, bytesRead);
        if (readable && !bytesRead)
            break;
    }
    mouseReports(false);
    endwin();
    clearWithoutAlternateScreen();
    tcflush(STDIN_FILENO, TCIFLUSH);
    delscreen(screen);
    std::fclose(screenOutput);
    screen = nullptr;
    screenOutput = nullptr;
    opened = false;
    pending.clear();
}

void finishAtExit()
{
    closeScreen(true);
    console::stopWatching();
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

int escapeDelay()
{
    const char* value = std::getenv("ESCDELAY");
    if (!value || !*value)
        return defaultEscapeDelayMs;
    char* end = nullptr;
    errno = 0;
    long ms = std::strtol(value, &end, 10);
    if (*end || errno || ms < 0 || ms > 60000)
        return defaultEscapeDelayMs;
    return static_cast<int>(ms);
}

} // namespace

std::string unusable()
{
    if (screen)
        return "";
    // That standard input and output are a terminal and TERM is set has
    // been seen before the module was loaded (the table of kits' probe).
    // The screen is made here, on a descriptor of its own, so that it can be
    // dropped unheard: curses writes nothing before the first refresh, but
    // holds what it means to write then.
    std::fflush(stdout);
    if (!console::watchSignals(true))
        fail("cannot watch for signals");
    const int fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    screenOutput = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (!screenOutput) {
        if (fd >= 0)
            close(fd);
        console::stopWatching();
        fail("cannot use the terminal");
    }
    modesKnown = tcgetattr(STDOUT_FILENO, &modesBefore) == 0;
    use_tioctl(TRUE);
    screen = newterm(nullptr, screenOutput, stdin);
    const char* term = std::getenv("TERM");
    const std::string type = "the terminal type " + console::quoted(term ? term : "");
    std::string why;
    if (!screen) {
        std::fclose(screenOutput);
        screenOutput = nullptr;
        why = type + " is not known";
    } else if (!capability("cup")) {
        unmake();
        why = type + " cannot move the cursor";
    }
    if (!why.empty()) {
        console::endWatching();
        return why;
    }
    static bool registered = false;
    if (!registered)
        registered = std::atexit(finishAtExit) == 0;
    return "";
}

void start(int width, int height)
{
    if (opened)
        return;
    if (!screen && !unusable().empty())
        fail("cannot use the terminal");
    opened = true;
    canvasWidth = width;
    canvasHeight = height;
    set_term(screen);
    // A paint is never cut short by keys typed meanwhile: they are read
    // once it is whole.
    typeahead(-1);
    cbreak();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    // The bytes come as they are: the keys and reports are decoded here.
    keypad(stdscr, FALSE);
    nodelay(stdscr, TRUE);
    leaveok(stdscr, TRUE);
    curs_set(0);
    cursorShown = false;
    escapeDelayMs = escapeDelay();
    ownKeys.clear();
    const std::pair<const char*, canvas::Key> keys[] = {
        {"kcbt", canvas::Key::BackTab}, {"kcuu1", canvas::Key::Up},    {"kcud1", canvas::Key::Down},
        {"kcub1", canvas::Key::Left},   {"kcuf1", canvas::Key::Right}, {"kent", canvas::Key::Enter},
    };
    for (const auto& [name, key] : keys)
        if (const char* bytes = capability(name))
            ownKeys.push_back({bytes, key});
    if (linuxConsole()) {
        mouse = Mouse::None;
        if (gpmRunning()) {
            mouseinterval(0);
            if (mousemask(ALL_MOUSE_EVENTS, nullptr) != 0 && has_mouse())
                mouse = Mouse::Gpm;
        }
    } else {
        mouse = capability("kmous") ? Mouse::Xterm : Mouse::None;
    }
    mouseReports(true);
    x10Seen = false;
    int colours = 0;
    const char* noColour = std::getenv("NO_COLOR");
    if ((!noColour || !*noColour) && has_colors() && start_color() == OK) {
        // The canvas in the terminal's own colours.
        use_default_colors();
        colours = COLORS >= 8 ? COLORS : 0;
    }
    useColours(colours);
    released = true;
    needResize = needRedraw = false;
    placedFor = {-1, -1};
    pending.clear();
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

canvas::Input waitInput(bool discardEarlier)
{
    // What came before is dropped unread, then the keypad painted: a read
    // would refresh the screen as it stands, blank before the first paint,
    // and a press on a face already shown must not be dropped.
    if (discardEarlier && opened) {
        tcflush(STDIN_FILENO, TCIFLUSH);
        flushinp();
        pending.clear();
    }
    paintNow(false);
    canvas::Input in;
    while (!waitOn(true, nullptr, in)) {
    }
    return in;
}

void setFocus(bool any, double x, double y)
{
    focused = any;
    focusX = x;
    focusY = y;
    paintNow(false);
}

void waitFor(int milliseconds)
{
    if (!opened) {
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
    console::endWatching();
}

} // namespace termkit
