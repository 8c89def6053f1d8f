// Scripted kit for tests. The press comes from KEYPAD_CLICK ("X,Y"); pauses
// are recorded, not slept; when KEYPAD_LOG names a file, every kit call is
// appended to it, one line each.
#include "platform/backend.h"

#include <cstdarg>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

std::FILE* logFile()
{
    static std::FILE* f = [] {
        const char* path = std::getenv("KEYPAD_LOG");
        return path && *path ? std::fopen(path, "a") : nullptr;
    }();
    return f;
}

void logLine(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

void logLine(const char* fmt, ...)
{
    std::FILE* f = logFile();
    if (!f)
        return;
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(f, fmt, ap);
    va_end(ap);
    std::fputc('\n', f);
    std::fflush(f);
}

const char* kindName(const Sprite& s)
{
    return s.kind() == Sprite::Kind::Rectangle ? "Rectangle" : "Text";
}

const char* flag(bool b)
{
    return b ? "true" : "false";
}

// Parses a decimal int with an optional sign; the whole string must be used.
bool parseInt(const char* begin, const char* end, int& out)
{
    if (begin == end)
        return false;
    bool negative = false;
    if (*begin == '-' || *begin == '+') {
        negative = *begin == '-';
        ++begin;
        if (begin == end)
            return false;
    }
    long long v = 0;
    for (const char* p = begin; p != end; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        v = v * 10 + (*p - '0');
        if (v > 2147483648LL)
            return false;
    }
    if (negative)
        v = -v;
    if (v > 2147483647LL)
        return false;
    out = static_cast<int>(v);
    return true;
}

} // namespace

namespace backend {

void open(const char* title, int width, int height)
{
    logLine("initCanvas \"%s\" %d %d", title, width, height);
}

void close()
{
    logLine("closeCanvas");
}

int click()
{
    const char* given = std::getenv("KEYPAD_CLICK");
    int x = 0, y = 0;
    const char* comma = given ? std::strchr(given, ',') : nullptr;
    if (!comma || !parseInt(given, comma, x) || !parseInt(comma + 1, comma + std::strlen(comma), y)) {
        std::fprintf(stderr, "calculator-scripted: KEYPAD_CLICK must be set to X,Y (got %s)\n",
                     given ? given : "nothing");
        std::exit(2);
    }
    int encoded = static_cast<int>(static_cast<std::uint32_t>(x) * 65536u + static_cast<std::uint32_t>(y));
    logLine("getClick %d,%d -> %d", x, y, encoded);
    return encoded;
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
           "  KEYPAD_CLICK=X,Y  the press, in pixels of the 500 by 700 keypad\n"
           "  KEYPAD_LOG=FILE   append every call of the graphics kit to FILE\n";
}

} // namespace backend
