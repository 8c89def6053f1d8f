// Scripted kit for tests. The press comes from KEYPAD_CLICK ("X,Y"); pauses
// are recorded, not slept; when KEYPAD_LOG names a file, every kit call is
// appended to it, one line each. Both are checked as the window opens: an
// unusable value ends the program with status 2 before anything is drawn.
#include "platform/backend.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

canvas::Press press = {0, 0};
std::FILE* logFile = nullptr;
const char* logPath = nullptr;
// errno of the first log line that could not be written.
int logError = 0;

// The value as it can stand in a one-line message: quoted, with bytes other
// than printable ASCII written as \xHH.
std::string quoted(const char* value)
{
    std::string out = "'";
    for (const char* p = value; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 0x20 && c < 0x7f) {
            out += *p;
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out + "'";
}

[[noreturn]] void refuse(const char* variable, const char* value, const char* reason)
{
    if (value)
        std::fprintf(stderr, "calculator: %s %s: %s\n", variable, quoted(value).c_str(), reason);
    else
        std::fprintf(stderr, "calculator: %s: %s\n", variable, reason);
    std::exit(2);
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

// KEYPAD_CLICK: X,Y, whole pixels inside the window.
canvas::Press pressFromEnvironment(int width, int height)
{
    const char* given = std::getenv("KEYPAD_CLICK");
    if (!given)
        refuse("KEYPAD_CLICK", nullptr, "not set (the press, as X,Y)");
    const char* comma = std::strchr(given, ',');
    canvas::Press p = {0, 0};
    if (!comma || !parseWhole(given, comma, p.x) || !parseWhole(comma + 1, comma + std::strlen(comma), p.y))
        refuse("KEYPAD_CLICK", given, "not X,Y with two whole numbers");
    if (p.x < 0 || p.x >= width || p.y < 0 || p.y >= height) {
        std::string reason = "outside the " + std::to_string(width) + " by " + std::to_string(height) + " window";
        refuse("KEYPAD_CLICK", given, reason.c_str());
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

} // namespace

namespace backend {

void open(const char* title, int width, int height)
{
    // The press first: a refused press leaves no log file behind.
    press = pressFromEnvironment(width, height);
    openLog();
    logLine("initCanvas \"%s\" %d %d", title, width, height);
}

void close()
{
    logLine("closeCanvas");
}

int click()
{
    int packed = canvas::packPress(press.x, press.y);
    logLine("getClick %d,%d -> %d", press.x, press.y, packed);
    return packed;
}

void pause(float seconds, int milliseconds)
{
    logLine("wait %.17g %d", static_cast<double>(seconds), milliseconds);
}

void colorLookup(const char* name, Color c)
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

const char* environmentHelp()
{
    return "\n"
           "This build has no window: the press comes from the environment.\n"
           "  KEYPAD_CLICK=X,Y  the press, in whole pixels of the 500 by 700 keypad:\n"
           "                    X from 0 to 499, Y from 0 to 699\n"
           "  KEYPAD_LOG=FILE   append every call of the graphics kit to FILE, a\n"
           "                    regular file (made when missing)\n"
           "An unusable value ends the program with status 2 before the keypad opens.\n";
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
    std::fprintf(stderr, "calculator: KEYPAD_LOG %s: write error: %s\n", quoted(logPath).c_str(),
                 std::strerror(logError));
    return false;
}

} // namespace backend
