// Small X client for the window tests, doing what the stock tools here lack:
//   window_tool shot WINDOW FILE   writes the window's pixels as a binary PPM
//   window_tool close WINDOW       sends WM_DELETE_WINDOW, as a window
//                                  manager does when the user closes it
//   window_tool press-at-map NAME X Y
//                                  writes "ready" once it watches the screen,
//                                  then waits for a window named NAME to be
//                                  mapped and at once presses and releases
//                                  the left button at (X, Y) in it, through
//                                  the XTest extension as a real mouse does;
//                                  writes how long after the map was seen
//                                  the press was sent
//   window_tool key-at-map NAME X Y KEY
//                                  the same, but with the pointer moved to
//                                  (X, Y) presses and releases the key KEY
//                                  (a keysym name: Tab, Return, a)
//   window_tool watch-red WINDOW X Y SECONDS
//                                  writes "ready" once it watches pixel
//                                  (X, Y) of the window, then reads it every
//                                  two milliseconds until it is pure red
//                                  (status 0), the window is gone or
//                                  SECONDS have passed (status 1): a flash
//                                  too short to be sure of catching in
//                                  screenshots taken one program at a time
// WINDOW is an X window id (decimal or 0x hex). Exit status 0 on success,
// 1 when the window cannot be read or reached, 77 when press-at-map or
// key-at-map is asked of a window_tool built without XTest.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#ifdef WINDOW_TOOL_XTEST
#include <X11/extensions/XTest.h>
#endif

#include <poll.h>

#include <chrono>
#include <map>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

bool failed = false;

int onError(Display*, XErrorEvent*)
{
    failed = true;
    return 0;
}

// Position of the lowest set bit of a channel mask and the channel's width.
void channel(unsigned long mask, int& shift, int& bits)
{
    shift = 0;
    bits = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    while (mask & 1) {
        mask >>= 1;
        ++bits;
    }
}

unsigned char level(unsigned long pixel, int shift, int bits)
{
    unsigned long max = (1ul << bits) - 1;
    return static_cast<unsigned char>(((pixel >> shift) & max) * 255 / max);
}

int shot(Display* d, Window w, const char* path)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a) || failed)
        return 1;
    XImage* img = XGetImage(d, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    XSync(d, False);
    if (!img || failed)
        return 1;
    int rs, rb, gs, gb, bs, bb;
    channel(img->red_mask, rs, rb);
    channel(img->green_mask, gs, gb);
    channel(img->blue_mask, bs, bb);
    std::vector<unsigned char> rgb;
    rgb.reserve(static_cast<size_t>(a.width) * a.height * 3);
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            unsigned long p = XGetPixel(img, x, y);
            rgb.push_back(level(p, rs, rb));
            rgb.push_back(level(p, gs, gb));
            rgb.push_back(level(p, bs, bb));
        }
    }
    XDestroyImage(img);
    std::FILE* f = std::fopen(path, "wb");
    if (!f)
        return 1;
    std::fprintf(f, "P6\n%d %d\n255\n", a.width, a.height);
    bool ok = std::fwrite(rgb.data(), 1, rgb.size(), f) == rgb.size();
    return std::fclose(f) == 0 && ok ? 0 : 1;
}

int closeRequest(Display* d, Window w)
{
    XEvent e;
    std::memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
    XSync(d, False);
    return failed ? 1 : 0;
}

#ifdef WINDOW_TOOL_XTEST
bool named(Display* d, Window w, const char* name)
{
    char* actual = nullptr;
    bool same = XFetchName(d, w, &actual) && actual && std::strcmp(actual, name) == 0;
    if (actual)
        XFree(actual);
    return same;
}

// keysym: 0 for a press of the left button, else the key to press.
int atMap(Display* d, const char* name, int x, int y, KeySym keysym)
{
    KeyCode keycode = 0;
    if (keysym != 0 && (keycode = XKeysymToKeycode(d, keysym)) == 0) {
        std::fprintf(stderr, "window_tool: no key gives keysym %#lx\n", keysym);
        return 1;
    }
    using Clock = std::chrono::steady_clock;
    Window root = DefaultRootWindow(d);
    XSelectInput(d, root, SubstructureNotifyMask);
    XSync(d, False);
    std::printf("ready\n");
    std::fflush(stdout);
    Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
    // Where each top-level window stands, from its creation and later
    // moves, so that the press needs no round trip once the map is seen.
    std::map<Window, std::pair<int, int>> origin;
    for (;;) {
        while (!XPending(d)) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            pollfd fd = {ConnectionNumber(d), POLLIN, 0};
            if (left <= 0 || poll(&fd, 1, static_cast<int>(left)) == 0) {
                std::fprintf(stderr, "window_tool: no window named %s was mapped\n", name);
                return 1;
            }
        }
        XEvent e;
        XNextEvent(d, &e);
        Clock::time_point seen = Clock::now();
        if (e.type == CreateNotify)
            origin[e.xcreatewindow.window] = {e.xcreatewindow.x, e.xcreatewindow.y};
        else if (e.type == ConfigureNotify)
            origin[e.xconfigure.window] = {e.xconfigure.x, e.xconfigure.y};
        if (e.type != MapNotify || !named(d, e.xmap.window, name))
            continue;
        auto [left, top] = origin[e.xmap.window];
        XTestFakeMotionEvent(d, -1, left + x, top + y, CurrentTime);
        if (keycode) {
            XTestFakeKeyEvent(d, keycode, True, CurrentTime);
            XTestFakeKeyEvent(d, keycode, False, CurrentTime);
        } else {
            XTestFakeButtonEvent(d, 1, True, CurrentTime);
            XTestFakeButtonEvent(d, 1, False, CurrentTime);
        }
        XFlush(d);
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - seen).count();
        XSync(d, False);
        std::printf("%.3f ms after the map\n", ms);
        return failed ? 1 : 0;
    }
}
#else
int atMap(Display*, const char*, int, int, KeySym)
{
    std::fprintf(stderr, "window_tool: built without the XTest extension (Debian package libxtst-dev)\n");
    return 77;
}
#endif

int watchRed(Display* d, Window w, int x, int y, double seconds)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a) || failed)
        return 1;
    int rs, rb, gs, gb, bs, bb;
    channel(a.visual->red_mask, rs, rb);
    channel(a.visual->green_mask, gs, gb);
    channel(a.visual->blue_mask, bs, bb);
    std::printf("ready\n");
    std::fflush(stdout);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        XImage* img = XGetImage(d, w, x, y, 1, 1, AllPlanes, ZPixmap);
        XSync(d, False);
        if (!img || failed)
            return 1;
        const unsigned long p = XGetPixel(img, 0, 0);
        XDestroyImage(img);
        if (level(p, rs, rb) == 255 && level(p, gs, gb) == 0 && level(p, bs, bb) == 0)
            return 0;
        poll(nullptr, 0, 2);
    }
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    bool isShot = argc == 4 && std::strcmp(argv[1], "shot") == 0;
    bool isClose = argc == 3 && std::strcmp(argv[1], "close") == 0;
    bool isPress = argc == 5 && std::strcmp(argv[1], "press-at-map") == 0;
    bool isKey = argc == 6 && std::strcmp(argv[1], "key-at-map") == 0;
    bool isWatch = argc == 6 && std::strcmp(argv[1], "watch-red") == 0;
    KeySym keysym = isKey ? XStringToKeysym(argv[5]) : 0;
    if ((!isShot && !isClose && !isPress && !isKey && !isWatch) || (isKey && keysym == NoSymbol)) {
        std::fprintf(stderr, "usage: window_tool shot WINDOW FILE | close WINDOW | press-at-map NAME X Y"
                             " | key-at-map NAME X Y KEY | watch-red WINDOW X Y SECONDS\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "window_tool: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(onError);
    if (isPress || isKey) {
        int status = atMap(d, argv[2], std::atoi(argv[3]), std::atoi(argv[4]), keysym);
        XCloseDisplay(d);
        return status;
    }
    Window w = std::strtoul(argv[2], nullptr, 0);
    int status = isWatch ? watchRed(d, w, std::atoi(argv[3]), std::atoi(argv[4]), std::atof(argv[5]))
                 : isShot ? shot(d, w, argv[3])
                          : closeRequest(d, w);
    XCloseDisplay(d);
    return status;
}
