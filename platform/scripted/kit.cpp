// Scripted kit for tests. The press comes from KEYPAD_CLICK ("X,Y"), after
// the keys of KEYPAD_KEYS, if any; pauses are recorded, not slept; when
// KEYPAD_LOG names a file, every kit call is appended to it, one line each.
// All three are checked as the window opens: an unusable value ends the
// program with status 2 before anything is drawn.
#include "platform/kits.h"

#include "common/fail.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

canvas::Press press = {0, 0};
bool pressGiven = false;
std::vector<canvas::Input> keys;
std::size_t nextKey = 0;
std::FILE* logFile = nullptr;
const char* logPath = nullptr;
// errno of the first log line that could not be written.
int logError = 0;

[[noreturn]] void refuse(const char* variable, const char* value, const std::string& reason)
{
    std::string what = variable;
    if (value)
        what += " " + console::quoted(value);
    console::fail(2, what + ": " + reason);
}

// A whole number in decimal digits, with an optional sign, and nothing else;
// values beyond a million come out as a million (or its negative), which lie
// outside any window.
bool parseWhole(const char* begin, const char* end, int& out)
{
    bool negative = begin != end && *begin == '-';
    if (begin != end && (*begin == '-' || *begin == '+'))
        ++begin;
    if (begin == end)
        return false;
    int v = 0;
    for (const char* p = begin; p != end; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        v = std::min(v * 10 + (*p - '0'), 1000000);
    }
    out = negative ? -v : v;
    return true;
}

// The keys by name, as the log writes them.
struct KeyName {
    const char* name;
    canvas::Key key;
};
constexpr KeyName keyNames[] = {
    {"Tab", canvas::Key::Tab},     {"BackTab", canvas::Key::BackTab}, {"Left", canvas::Key::Left},
    {"Right", canvas::Key::Right}, {"Up", canvas::Key::Up},           {"Down", canvas::Key::Down},
    {"Enter", canvas::Key::Enter}, {"Space", canvas::Key::Space},     {"Escape", canvas::Key::Escape},
};

std::string keyName(const canvas::Input& in)
{
    if (in.key == canvas::Key::Character)
        return std::string(1, in.character);
    for (const KeyName& k : keyNames)
        if (k.key == in.key)
            return k.name;
    return "?";
}

// KEYPAD_KEYS: key names or single printable characters, separated by
// blanks.
void keysFromEnvironment()
{
    const char* given = std::getenv("KEYPAD_KEYS");
    if (!given)
        return;
    std::istringstream words(given);
    std::string word;
    while (words >> word) {
        canvas::Input in;
        for (const KeyName& k : keyNames)
            if (word == k.name)
                in.key = k.key;
        if (in.key == canvas::Key::NoKey && word.size() == 1 && word[0] > 0x20 && word[0] < 0x7f) {
            in.key = canvas::Key::Character;
            in.character = word[0];
        }
        if (in.key == canvas::Key::NoKey)
            refuse("KEYPAD_KEYS", given, "'" + word + "' is no key (Tab, BackTab, Left, Right, Up, Down, Enter, "
                                         "Space, Escape or one printable character)");
        keys.push_back(in);
    }
}

// KEYPAD_CLICK: X,Y, whole pixels inside the window. Needed unless keys
// are given.
canvas::Press pressFromEnvironment(int width, int height)
{
    const char* given = std::getenv("KEYPAD_CLICK");
    if (!given) {
        if (!keys.empty())
            return {0, 0};
        refuse("KEYPAD_CLICK", nullptr, "not set (the press, as X,Y)");
    }
    pressGiven = true;
    const char* comma = std::strchr(given, ',');
    canvas::Press p = {0, 0};
    if (!comma || !parseWhole(given, comma, p.x) || !parseWhole(comma + 1, comma + std::strlen(comma), p.y))
        refuse("KEYPAD_CLICK", given, "not X,Y with two whole numbers");
    if (p.x < 0 || p.x >= width || p.y < 0 || p.y >= height) {
        refuse("KEYPAD_CLICK", given,
               "outside the " + std::to_string(width) + " by " + std::to_string(height) + " window");
    }
    return p;
}

// KEYPAD_LOG: unset or empty for no log; otherwise a regular file, made when
// missing. Anything else (a FIFO, a device, a folder) is refused without
// waiting: the file is opened without blocking, and what was opened is
// checked again.
void openLog()
{
    const char* path = std::getenv("KEYPAD_LOG");
    if (!path || !*path)
        return;
    struct stat st;
    if (stat(path, &st) == 0 && !S_ISREG(st.st_mode))
        refuse("KEYPAD_LOG", path, "not a regular file");
    int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0)
        refuse("KEYPAD_LOG", path, std::strerror(errno));
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        refuse("KEYPAD_LOG", path, "not a regular file");
    }
    fcntl(fd, F_SETFL, O_APPEND);
    logFile = fdopen(fd, "a");
    if (!logFile)
        refuse("KEYPAD_LOG", path, std::strerror(errno));
    logPath = path;
}

void noteLogError()
{
    if (!logError)
        logError = errno ? errno : EIO;
}

void logLine(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

void logLine(const char* fmt, ...)
{
    if (!logFile)
        return;
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(logFile, fmt, ap);
    va_end(ap);
    std::fputc('\n', logFile);
    errno = 0;
    if (std::fflush(logFile) != 0)
        noteLogError();
}

const char* kindName(const Sprite& s)
{
    return s.kind() == Sprite::Kind::Rectangle ? "Rectangle" : "Text";
}

const char* flag(bool b)
{
    return b ? "true" : "false";
}

void open(const char* title, int width, int height)
{
    // The keys and the press first: a refused one leaves no log file behind.
    keysFromEnvironment();
    press = pressFromEnvironment(width, height);
    openLog();
    logLine("initCanvas \"%s\" %d %d", title, width, height);
}

void close()
{
    logLine("closeCanvas");
}

canvas::Input input(bool)
{
    if (nextKey < keys.size()) {
        const canvas::Input& in = keys[nextKey++];
        logLine("key %s", keyName(in).c_str());
        return in;
    }
    if (!pressGiven)
        refuse("KEYPAD_KEYS", std::getenv("KEYPAD_KEYS"), "no press after the keys, and KEYPAD_CLICK is not set");
    logLine("getClick %d,%d -> %d", press.x, press.y, canvas::packPress(press.x, press.y));
    canvas::Input in;
    in.press = true;
    in.x = press.x;
    in.y = press.y;
    return in;
}

void pause(float seconds, int milliseconds)
{
    logLine("wait %.17g %d", static_cast<double>(seconds), milliseconds);
}

void colorNamed(const char* name, Color c)
{
    logLine("COLOR \"%s\" -> %d,%d,%d", name, c.r, c.g, c.b);
}

void shapeAdded(const Sprite& s)
{
    if (s.kind() == Sprite::Kind::Rectangle)
        logLine("Rectangle #%d %g %g %g %g", s.id(), s.x(), s.y(), s.width(), s.height());
    else
        logLine("Text #%d %g %g \"%s\"", s.id(), s.x(), s.y(), s.message().c_str());
}

void fillChanged(const Sprite& s, bool fill, bool repaint)
{
    logLine("setFill #%d %s %s", s.id(), flag(fill), flag(repaint));
}

void colorChanged(const Sprite& s, Color c, bool repaint)
{
    logLine("setColor #%d %d,%d,%d %s", s.id(), c.r, c.g, c.b, flag(repaint));
}

void shapeRemoved(const Sprite& s)
{
    logLine("~%s #%d", kindName(s), s.id());
}

void focus(const Sprite* face)
{
    if (face)
        logLine("focus #%d", face->id());
    else
        logLine("focus none");
}

bool finishOutput()
{
    if (!logFile)
        return true;
    errno = 0;
    if (std::fclose(logFile) != 0)
        noteLogError();
    logFile = nullptr;
    if (!logError)
        return true;
    console::warn("KEYPAD_LOG " + console::quoted(logPath) + ": write error: " + std::strerror(logError));
    return false;
}

} // namespace

namespace kits {

const Ops scriptedOps = {open, close, input, pause, colorNamed, shapeAdded, fillChanged, colorChanged, shapeRemoved,
                         focus, finishOutput};

} // namespace kits
