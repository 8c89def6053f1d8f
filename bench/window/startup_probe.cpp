// Times how long a program takes from its start to its window showing its
// whole picture, as seen by another X client.
//
//   startup_probe settle PICTURE PROGRAM [ARG]...
//       runs PROGRAM until its first mapped window has had no drawing for
//       half a second, saves that window's pixels to PICTURE (binary PPM)
//       and stops it
//   startup_probe time PICTURE PROGRAM [ARG]...
//       runs PROGRAM and writes "MICROSECONDS REPORTS CPU": the time from
//       just before the program was started to the drawing after which its
//       window held exactly PICTURE, how many drawing reports the probe had
//       until then, and the program's processor time (user and system, in
//       microseconds) when it is stopped, at once after that drawing
//
// Drawing is seen through the DAMAGE extension: each time the window's
// contents change from unchanged, the server reports it, and the probe
// reads the window back and compares it with PICTURE. The same detection
// serves every program measured. Exit status 0, or 1 with a message.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

pid_t child = 0;

[[noreturn]] void fail(const char* message)
{
    std::fprintf(stderr, "startup_probe: %s\n", message);
    if (child > 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    std::exit(1);
}

// The window's pixels as a binary PPM (a 24-bit TrueColor visual), or "".
std::string picture(Display* d, Window w)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a))
        return {};
    XImage* img = XGetImage(d, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!img)
        return {};
    std::string ppm = "P6\n" + std::to_string(a.width) + " " + std::to_string(a.height) + "\n255\n";
    ppm.reserve(ppm.size() + static_cast<size_t>(a.width) * a.height * 3);
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            unsigned long p = XGetPixel(img, x, y);
            ppm.push_back(static_cast<char>((p >> 16) & 0xff));
            ppm.push_back(static_cast<char>((p >> 8) & 0xff));
            ppm.push_back(static_cast<char>(p & 0xff));
        }
    }
    XDestroyImage(img);
    return ppm;
}

// Waits up to the deadline for the next event; false on timeout.
bool nextEvent(Display* d, XEvent& e, Clock::time_point deadline)
{
    while (!XPending(d)) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd fd = {ConnectionNumber(d), POLLIN, 0};
        if (left <= 0 || poll(&fd, 1, static_cast<int>(left)) == 0)
            return false;
    }
    XNextEvent(d, &e);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    bool settle = argc >= 4 && std::strcmp(argv[1], "settle") == 0;
    bool timing = argc >= 4 && std::strcmp(argv[1], "time") == 0;
    if (!settle && !timing) {
        std::fprintf(stderr, "usage: startup_probe settle|time PICTURE PROGRAM [ARG]...\n");
        return 2;
    }
    const char* path = argv[2];
    std::string expected;
    if (timing) {
        std::FILE* f = std::fopen(path, "rb");
        if (!f)
            fail("cannot read the picture");
        char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            expected.append(buffer, n);
        std::fclose(f);
    }

    Display* d = XOpenDisplay(nullptr);
    if (!d)
        fail("cannot open the display");
    int damageEvent, damageError;
    if (!XDamageQueryExtension(d, &damageEvent, &damageError))
        fail("the display has no DAMAGE extension");
    Window root = DefaultRootWindow(d);
    XSelectInput(d, root, SubstructureNotifyMask);
    XSync(d, False);

    Clock::time_point start = Clock::now();
    child = fork();
    if (child < 0)
        fail("cannot start the program");
    if (child == 0) {
        close(ConnectionNumber(d));
        execvp(argv[3], argv + 3);
        _exit(127);
    }

    Clock::time_point deadline = start + std::chrono::seconds(20);
    XEvent e;
    Window window = 0;
    while (!window) {
        if (!nextEvent(d, e, deadline))
            fail("no window was mapped");
        if (e.type == MapNotify)
            window = e.xmap.window;
    }
    Damage damage = XDamageCreate(d, window, XDamageReportNonEmpty);
    XSync(d, False);

    int reports = 0;
    Clock::time_point seen = Clock::now();
    // Drawing may have reached the window before the damage was watched:
    // it is read once at once, then after every drawing.
    bool check = true;
    for (;;) {
        if (check && timing && picture(d, window) == expected)
            break;
        if (!nextEvent(d, e, settle ? seen + std::chrono::milliseconds(500) : deadline)) {
            if (settle)
                break;
            fail("the window never showed the picture");
        }
        check = e.type == damageEvent + XDamageNotify;
        if (check) {
            seen = Clock::now();
            ++reports;
            XDamageSubtract(d, damage, None, None);
        }
    }
    if (settle) {
        std::string data = picture(d, window);
        std::FILE* f = std::fopen(path, "wb");
        if (!f || std::fwrite(data.data(), 1, data.size(), f) != data.size() || std::fclose(f) != 0)
            fail("cannot write the picture");
    }
    kill(child, SIGKILL);
    rusage usage = {};
    wait4(child, nullptr, 0, &usage);
    child = 0;
    if (timing) {
        auto us = std::chrono::duration_cast<std::chrono::microseconds>(seen - start).count();
        auto cpu = [](const timeval& t) { return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_usec; };
        std::printf("%lld %d %lld\n", static_cast<long long>(us), reports, cpu(usage.ru_utime) + cpu(usage.ru_stime));
    }
    XCloseDisplay(d);
    return 0;
}
