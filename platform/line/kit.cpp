// The buttons as a numbered list of lines on the terminal, and one line
// read back: a number or a label. For a screen reader or a braille display,
// a serial line, a terminal that cannot place its cursor. Nothing moves the
// cursor, colours or redraws; the list goes to the terminal itself, never
// to standard output, which carries the dialog's bytes alone.
#include "common/fail.h"
#include "platform/kits.h"
#include "platform/write_all.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <span>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Where the list and the questions go: the terminal, or standard error
// when it cannot be opened.
int terminal = STDERR_FILENO;

void say(const std::string& text)
{
    kits::writeAll(terminal, text);
}

// How a reply ended.
enum class Reply {
    line,  // at a line end
    cut,   // at the end of input after some characters (Ctrl-D after them)
    none,  // at the end of input with nothing typed
};

// The terminal is gone (hung up, its other side closed) where a read or
// its modes fail with EIO; only a hang-up that SIGHUP did not end meets it.
bool hungUp()
{
    termios modes;
    return tcgetattr(STDIN_FILENO, &modes) != 0 && errno == EIO;
}

[[noreturn]] void lostTheTerminal()
{
    console::fail(1, "lost the terminal");
}

// One reply from standard input, without its line end, and nothing after
// it taken from the dialog. A terminal in its line mode gives at most one
// line a read: the whole of it, or what was typed before a Ctrl-D, which
// is a reply of its own. Elsewhere the reply is read a byte at a time.
Reply readReply(std::string& line)
{
    line.clear();
    termios modes;
    const bool byLines = tcgetattr(STDIN_FILENO, &modes) == 0 && (modes.c_lflag & ICANON) != 0;
    for (;;) {
        // More than the longest line the terminal keeps.
        char buffer[4096];
        const ssize_t n = read(STDIN_FILENO, buffer, byLines ? sizeof buffer : 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || (n == 0 && hungUp()))
            lostTheTerminal();
        if (n == 0)
            return line.empty() ? Reply::none : Reply::cut;
        line.append(buffer, static_cast<std::size_t>(n));
        if (line.back() == '\n') {
            line.pop_back();
            return Reply::line;
        }
        if (byLines && static_cast<std::size_t>(n) < sizeof buffer)
            return Reply::cut;
    }
}

std::string trimmed(const std::string& s)
{
    const char* blanks = " \t\r";
    std::size_t first = s.find_first_not_of(blanks);
    if (first == std::string::npos)
        return "";
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

// The buttons numbered from 1, in the keypad table's order, in as many
// columns as the terminal's width takes, up to three, and read across:
// 36 buttons in 12 lines, so that the list and the question fit a terminal
// of 24 lines.
std::string buttonColumns(std::span<const canvas::Button> buttons)
{
    std::size_t widest = 0;
    for (const canvas::Button& b : buttons)
        widest = std::max(widest, std::string_view(b.label).size());
    const std::string last = std::to_string(buttons.size());
    const std::size_t cell = last.size() + 1 + widest;
    const std::size_t gap = 3;
    winsize size{};
    std::size_t width = 80;
    if (ioctl(terminal, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        width = size.ws_col;
    const std::size_t columns = std::clamp<std::size_t>((width + gap) / (cell + gap), 1, 3);
    std::string text;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        std::string number = std::to_string(i + 1);
        std::string entry = std::string(last.size() - number.size(), ' ') + number + " " + buttons[i].label;
        const bool endOfLine = (i + 1) % columns == 0 || i + 1 == buttons.size();
        if (endOfLine)
            text += entry + "\n";
        else
            text += entry + std::string(cell + gap - entry.size(), ' ');
    }
    return text;
}

void open(const char*, int, int)
{
    int fd = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0)
        terminal = fd;
}

canvas::Input input(bool)
{
    const auto buttons = kits::application().buttons;
    say("The buttons:\n" + buttonColumns(buttons) + "Button (a number or a label): ");
    canvas::Input in;
    std::string reply;
    for (;;) {
        const Reply got = readReply(reply);
        // What comes next starts a line of its own, not after the reply.
        if (got != Reply::line)
            say("\n");
        if (got == Reply::none) {
            // The end of input: as a press on no button.
            in.key = canvas::Key::Escape;
            return in;
        }
        int button = kits::findButton(trimmed(reply));
        if (button >= 0)
            return kits::pressOn(button);
        say("No such button; a number from 1 to " + std::to_string(buttons.size()) + " or a label: ");
    }
}

} // namespace

namespace kits {

const Ops lineOps = showingNothing(open, input);

Probe probeLine()
{
    return isatty(STDIN_FILENO) == 1 ? Probe::canRun() : Probe::cannotBecause("standard input is not a terminal");
}

} // namespace kits
