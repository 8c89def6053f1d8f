// The buttons as a numbered list of lines on the terminal, and one line
// read back: a number or a label. For a screen reader or a braille display,
// a serial line, a terminal that cannot place its cursor. Nothing moves the
// cursor, colours or redraws; the list goes to the terminal itself, never
// to standard output, which carries the dialog's bytes alone.
#include "platform/kits.h"
#include "platform/write_all.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// Where the list and the questions go: the terminal, or standard error
// when it cannot be opened.
int terminal = STDERR_FILENO;

void say(const std::string& text)
{
    kits::writeAll(terminal, text);
}

// One line of standard input, a byte at a time so that nothing after it is
// taken from the dialog; false at the end of input with nothing read.
bool readLine(std::string& line)
{
    line.clear();
    for (;;) {
        char c;
        ssize_t n = read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return !line.empty();
        if (c == '\n')
            return true;
        line += c;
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

void open(const char*, int, int)
{
    int fd = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0)
        terminal = fd;
}

canvas::Input input(bool)
{
    const auto buttons = kits::application().buttons;
    say("The buttons:\n" + canvas::buttonList() + "Button (a number or a label): ");
    canvas::Input in;
    std::string reply;
    for (;;) {
        if (!readLine(reply)) {
            // The end of input: as a press on no button.
            say("\n");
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
