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
//   window_tool frames WINDOW DIR SECONDS [when-red X Y close | when-red X Y keys KEY...]
//                                  records every picture the window shows,
//                                  in order: see "Frames" below
//   window_tool watch-red WINDOW X Y SECONDS
//                                  writes "ready" once it watches the
//                                  window, then ends at the first frame in
//                                  which pixel (X, Y) is pure red (status
//                                  0), or when the window is gone or SECONDS
//                                  have passed (status 1)
// WINDOW is an X window id (decimal or 0x hex). Exit status 0 on success,
// 1 when the window cannot be read or reached, 77 when press-at-map,
// key-at-map or a when-red with keys is asked of a window_tool built without
// XTest, or frames or watch-red of one built without DAMAGE.
//
// Frames. The server reports every drawing on the window (DAMAGE, raw
// rectangles), with the server's time of it. On each report the tool reads
// the whole window; when no further report came before that read was
// answered, the picture read is exactly the one that drawing left, else a
// later one. It writes one line for each:
//   ready          the window is watched; DIR/0.ppm holds it as it was then
//   frame N MS     a picture unlike the last, drawn at server time MS (in
//                  milliseconds): DIR/N.ppm
//   unseen MS      a drawing at MS that the next one replaced before it
//                  could be read (the tool fell behind)
//   acted N        the when-red action was taken while frame N, the first
//                  with pixel (X, Y) pure red, was on the screen
//   acted late N   the action was taken, but frame N had been replaced by
//                  the time the server carried it out
//   gone           the window was unmapped or destroyed: the end, status 0
//   stopped        standard input, a pipe, was closed: the end, status 0
// A frame lasts from its time to the next frame's or unseen drawing's, in
// the server's clock, which no delay in reading the reports shifts. The
// action (a close request, or keys typed through XTest with the window's
// focus as it stands) is taken at most once. After SECONDS without the
// window going, status 1. The pictures are kept in memory and written to
// DIR as the tool ends.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#ifdef WINDOW_TOOL_XTEST
#include <X11/extensions/XTest.h>
#endif
#ifdef WINDOW_TOOL_XDAMAGE
#include <X11/extensions/Xdamage.h>
#endif
#ifdef WINDOW_TOOL_XSHM
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#endif

#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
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

// A window's pixels as the server gave them, shared by the copies.
struct Picture {
    std::shared_ptr<XImage> image;

    bool same(const Picture& other) const
    {
        if (!image || !other.image)
            return !image && !other.image;
        const size_t bytes = static_cast<size_t>(image->bytes_per_line) * image->height;
        return image->width == other.image->width && image->height == other.image->height &&
               image->bytes_per_line == other.image->bytes_per_line &&
               std::memcmp(image->data, other.image->data, bytes) == 0;
    }

    // Rows of 8-bit red, green and blue.
    std::vector<unsigned char> rgb() const
    {
        int rs, rb, gs, gb, bs, bb;
        channel(image->red_mask, rs, rb);
        channel(image->green_mask, gs, gb);
        channel(image->blue_mask, bs, bb);
        std::vector<unsigned char> out;
        out.reserve(static_cast<size_t>(image->width) * image->height * 3);
        for (int y = 0; y < image->height; ++y) {
            for (int x = 0; x < image->width; ++x) {
                const unsigned long p = XGetPixel(image.get(), x, y);
                out.push_back(level(p, rs, rb));
                out.push_back(level(p, gs, gb));
                out.push_back(level(p, bs, bb));
            }
        }
        return out;
    }

    bool redAt(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= image->width || y >= image->height)
            return false;
        int rs, rb, gs, gb, bs, bb;
        channel(image->red_mask, rs, rb);
        channel(image->green_mask, gs, gb);
        channel(image->blue_mask, bs, bb);
        const unsigned long p = XGetPixel(image.get(), x, y);
        return level(p, rs, rb) == 255 && level(p, gs, gb) == 0 && level(p, bs, bb) == 0;
    }
};

// Reads a window's pixels whole and keeps them as they came, so that a
// watch spends next to nothing between two reads. Through shared memory
// (MIT-SHM) where the server offers it, which takes one round trip rather
// than the image's megabytes through the socket; else with GetImage.
class Reader {
public:
    Reader(Display* d, Window w) : d_(d), w_(w)
    {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, w, &a) || failed)
            return;
        ok_ = true;
        visual_ = a.visual;
        width_ = a.width;
        height_ = a.height;
#ifdef WINDOW_TOOL_XSHM
        if (!XShmQueryExtension(d))
            return;
        shmImage_ = XShmCreateImage(d, a.visual, static_cast<unsigned>(a.depth), ZPixmap, nullptr, &shm_,
                                    static_cast<unsigned>(width_), static_cast<unsigned>(height_));
        if (!shmImage_)
            return;
        shm_.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(shmImage_->bytes_per_line) * height_, IPC_CREAT | 0600);
        void* at = shm_.shmid < 0 ? reinterpret_cast<void*>(-1) : shmat(shm_.shmid, nullptr, 0);
        if (at == reinterpret_cast<void*>(-1)) {
            dropShm(false);
            return;
        }
        shm_.shmaddr = shmImage_->data = static_cast<char*>(at);
        shm_.readOnly = False;
        XShmAttach(d, &shm_);
        XSync(d, False);
        // Gone once both sides have let go of it, however the tool ends.
        shmctl(shm_.shmid, IPC_RMID, nullptr);
        if (failed) {
            // A server that cannot reach this memory (another host, say).
            failed = false;
            dropShm(false);
        }
#endif
    }

    ~Reader()
    {
#ifdef WINDOW_TOOL_XSHM
        if (shmImage_)
            dropShm(true);
#endif
    }

    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    bool ok() const { return ok_; }

    // False when the server refused (the window unmapped, say).
    bool read(Picture& picture)
    {
        if (!ok_)
            return false;
#ifdef WINDOW_TOOL_XSHM
        if (shmImage_) {
            if (!XShmGetImage(d_, w_, shmImage_, 0, 0, AllPlanes) || failed)
                return false;
            const size_t bytes = static_cast<size_t>(shmImage_->bytes_per_line) * height_;
            char* copy = static_cast<char*>(std::malloc(bytes));
            if (!copy)
                return false;
            std::memcpy(copy, shmImage_->data, bytes);
            XImage* img = XCreateImage(d_, visual_, static_cast<unsigned>(shmImage_->depth), ZPixmap, 0, copy,
                                       static_cast<unsigned>(width_), static_cast<unsigned>(height_),
                                       shmImage_->bitmap_pad, shmImage_->bytes_per_line);
            if (!img) {
                std::free(copy);
                return false;
            }
            img->red_mask = shmImage_->red_mask;
            img->green_mask = shmImage_->green_mask;
            img->blue_mask = shmImage_->blue_mask;
            picture.image.reset(img, [](XImage* i) { XDestroyImage(i); });
            return true;
        }
#endif
        XImage* img = XGetImage(d_, w_, 0, 0, static_cast<unsigned>(width_), static_cast<unsigned>(height_), AllPlanes,
                                ZPixmap);
        if (!img || failed) {
            if (img)
                XDestroyImage(img);
            return false;
        }
        picture.image.reset(img, [](XImage* i) { XDestroyImage(i); });
        return true;
    }

private:
#ifdef WINDOW_TOOL_XSHM
    void dropShm(bool attached)
    {
        if (attached) {
            XShmDetach(d_, &shm_);
            XSync(d_, False);
        }
        if (shm_.shmaddr)
            shmdt(shm_.shmaddr);
        shmImage_->data = nullptr;
        XDestroyImage(shmImage_);
        shmImage_ = nullptr;
    }

    XShmSegmentInfo shm_{};
    XImage* shmImage_ = nullptr;
#endif
    Display* d_;
    Window w_;
    Visual* visual_ = nullptr;
    bool ok_ = false;
    int width_ = 0;
    int height_ = 0;
};

bool writePpm(const Picture& picture, const char* path)
{
    std::FILE* f = std::fopen(path, "wb");
    if (!f)
        return false;
    const std::vector<unsigned char> rgb = picture.rgb();
    std::fprintf(f, "P6\n%d %d\n255\n", picture.image->width, picture.image->height);
    bool ok = std::fwrite(rgb.data(), 1, rgb.size(), f) == rgb.size();
    return std::fclose(f) == 0 && ok;
}

int shot(Display* d, Window w, const char* path)
{
    Reader reader(d, w);
    Picture picture;
    if (!reader.read(picture))
        return 1;
    return writePpm(picture, path) ? 0 : 1;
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
    Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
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

// What frames does at the first frame with a given pixel red: a close
// request, or keys typed.
struct Action {
    bool given = false;
    int x = 0;
    int y = 0;
    bool close = false;
    std::vector<KeyCode> keys;
};

#ifdef WINDOW_TOOL_XDAMAGE

bool takeAction(Display* d, Window w, const Action& action)
{
    if (action.close)
        return closeRequest(d, w) == 0;
#ifdef WINDOW_TOOL_XTEST
    for (KeyCode key : action.keys) {
        XTestFakeKeyEvent(d, key, True, CurrentTime);
        XTestFakeKeyEvent(d, key, False, CurrentTime);
    }
#endif
    XSync(d, False);
    return !failed;
}

struct Watch {
    int damageEvent = 0;
    bool seen = false;
};

Bool noteDamage(Display*, XEvent* e, XPointer arg)
{
    auto* watch = reinterpret_cast<Watch*>(arg);
    if (e->type == watch->damageEvent)
        watch->seen = true;
    return False;
}

// Whether a drawing was reported since the last event taken: after a read's
// reply, one that the read may already show. Nothing is taken off the queue.
bool damageSince(Display* d, Watch& watch)
{
    XEvent e;
    watch.seen = false;
    XCheckIfEvent(d, &e, noteDamage, reinterpret_cast<XPointer>(&watch));
    return watch.seen;
}

// Calls picture(p, n, time) with the window's first picture (n 0, time 0),
// then with every picture unlike the last that a drawing left (n counting
// them, time the drawing's, in the server's clock), until it returns true
// (status 0), the window goes (status 0), a pipe on standard input closes
// (status 0) or SECONDS pass (status 1). unseen(time) hears of each
// drawing that the next one replaced before it could be read; gone() of
// the window's end, stopped() of the pipe's.
template <class OnPicture, class OnUnseen, class OnGone, class OnStopped>
int watchWindow(Display* d, Window w, double seconds, OnPicture picture, OnUnseen unseen, OnGone gone,
                OnStopped stopped)
{
    Watch watch;
    int errorBase = 0;
    if (!XDamageQueryExtension(d, &watch.damageEvent, &errorBase)) {
        std::fprintf(stderr, "window_tool: the display has no DAMAGE extension\n");
        return 1;
    }
    watch.damageEvent += XDamageNotify;
    // A frame is lost only when the next comes before this one is read: on
    // a busy machine the watch asks to run before the programs it watches
    // (where it may; else it runs as it is).
    setpriority(PRIO_PROCESS, 0, -10);
    XSelectInput(d, w, StructureNotifyMask);
    Reader reader(d, w);
    if (!reader.ok())
        return 1;
    XDamageCreate(d, w, XDamageReportRawRectangles);
    Picture last;
    // Read once the reports are asked for, so that nothing drawn after this
    // picture goes unreported.
    XSync(d, False);
    if (failed || !reader.read(last))
        return 1;
    if (picture(last, 0, 0))
        return 0;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                          std::chrono::duration<double>(seconds));
    std::vector<Time> pending;
    bool inGroup = false;
    bool missed = false;
    int n = 0;
    // A pipe on standard input ends the watch when it closes.
    struct stat in;
    const bool stopOnEof = fstat(0, &in) == 0 && S_ISFIFO(in.st_mode);
    for (;;) {
        while (!XPending(d)) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {0, POLLIN, 0}};
            const int ready = left <= 0 ? 0 : poll(fds, stopOnEof ? 2 : 1, static_cast<int>(left));
            if (ready == 0) {
                std::fprintf(stderr, "window_tool: the window was still there after %g s\n", seconds);
                return 1;
            }
            char byte;
            if (stopOnEof && fds[1].revents && read(0, &byte, 1) <= 0 && !(fds[0].revents & POLLIN)) {
                for (Time t : pending)
                    unseen(t);
                stopped();
                return 0;
            }
        }
        bool ended = false;
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == watch.damageEvent) {
                const auto& report = reinterpret_cast<const XDamageNotifyEvent&>(e);
                // One drawing may come as several rectangles, all but the
                // last marked "more".
                if (!inGroup)
                    pending.push_back(report.timestamp);
                inGroup = report.more;
            } else if ((e.type == UnmapNotify && e.xunmap.window == w) ||
                       (e.type == DestroyNotify && e.xdestroywindow.window == w)) {
                ended = true;
            }
        }
        if (ended) {
            for (Time t : pending)
                unseen(t);
            gone();
            return 0;
        }
        if (pending.empty())
            continue;
        Picture now;
        if (!reader.read(now)) {
            // Unmapped since: its notice follows.
            failed = false;
            continue;
        }
        if (damageSince(d, watch))
            continue;
        // Nothing was drawn between the last report and the read: the
        // picture is the one that drawing left, and every drawing before it
        // in this batch was replaced unseen.
        for (size_t i = 0; i + 1 < pending.size(); ++i) {
            unseen(pending[i]);
            missed = true;
        }
        const Time t = pending.back();
        pending.clear();
        if (now.same(last) && !missed)
            continue;
        missed = false;
        last = std::move(now);
        if (picture(last, ++n, t))
            return 0;
    }
}

int frames(Display* d, Window w, const char* dir, double seconds, const Action& action)
{
    bool acted = false;
    std::vector<std::pair<int, Picture>> kept;
    Watch watch;
    int errorBase = 0;
    if (XDamageQueryExtension(d, &watch.damageEvent, &errorBase))
        watch.damageEvent += XDamageNotify;
    int status = watchWindow(
        d, w, seconds,
        [&](const Picture& p, int n, Time t) {
            // The action first, while the frame is surely still there.
            const char* actedLine = nullptr;
            if (action.given && !acted && p.redAt(action.x, action.y)) {
                acted = true;
                if (!takeAction(d, w, action)) {
                    std::fprintf(stderr, "window_tool: the action at frame %d failed\n", n);
                    std::exit(1);
                }
                // The action's requests were carried out before the sync's
                // reply: with no drawing reported before it, the frame was
                // still on the screen then.
                actedLine = damageSince(d, watch) ? "acted late %d\n" : "acted %d\n";
            }
            // Kept, and written out once the watch ends: a write held up
            // by a busy disk must not keep the next frame from being read.
            kept.emplace_back(n, p);
            if (n == 0)
                std::printf("ready\n");
            else
                std::printf("frame %d %lu\n", n, static_cast<unsigned long>(t));
            if (actedLine)
                std::printf(actedLine, n);
            std::fflush(stdout);
            return false;
        },
        [](Time t) {
            std::printf("unseen %lu\n", static_cast<unsigned long>(t));
            std::fflush(stdout);
        },
        [] {
            std::printf("gone\n");
            std::fflush(stdout);
        },
        [] {
            std::printf("stopped\n");
            std::fflush(stdout);
        });
    for (const auto& [n, p] : kept) {
        const std::string path = std::string(dir) + "/" + std::to_string(n) + ".ppm";
        if (!writePpm(p, path.c_str())) {
            std::fprintf(stderr, "window_tool: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return status;
}

int watchRed(Display* d, Window w, int x, int y, double seconds)
{
    bool red = false;
    watchWindow(
        d, w, seconds,
        [&](const Picture& p, int n, Time) {
            if (n == 0) {
                std::printf("ready\n");
                std::fflush(stdout);
            }
            return red = p.redAt(x, y);
        },
        [](Time) {}, [] {}, [] {});
    return red ? 0 : 1;
}
#else
int frames(Display*, Window, const char*, double, const Action&)
{
    std::fprintf(stderr, "window_tool: built without the DAMAGE extension (Debian package libxdamage-dev)\n");
    return 77;
}

int watchRed(Display* d, Window w, int x, int y, double seconds)
{
    return frames(d, w, nullptr, seconds, Action{});
}
#endif

} // namespace

int usage()
{
    std::fprintf(stderr, "usage: window_tool shot WINDOW FILE | close WINDOW | press-at-map NAME X Y"
                         " | key-at-map NAME X Y KEY | frames WINDOW DIR SECONDS [when-red X Y close"
                         " | when-red X Y keys KEY...] | watch-red WINDOW X Y SECONDS\n");
    return 2;
}

// The action of frames' words from the first (when-red X Y close | when-red
// X Y keys KEY...); false when they are none of those.
bool parseAction(Display* d, int count, char** words, Action& action)
{
    if (count == 0)
        return true;
    if (count < 4 || std::strcmp(words[0], "when-red") != 0)
        return false;
    action.given = true;
    action.x = std::atoi(words[1]);
    action.y = std::atoi(words[2]);
    if (count == 4 && std::strcmp(words[3], "close") == 0) {
        action.close = true;
        return true;
    }
    if (count < 5 || std::strcmp(words[3], "keys") != 0)
        return false;
    for (int i = 4; i < count; ++i) {
        KeySym keysym = XStringToKeysym(words[i]);
        KeyCode keycode = keysym == NoSymbol ? 0 : XKeysymToKeycode(d, keysym);
        if (keycode == 0) {
            std::fprintf(stderr, "window_tool: no key gives %s\n", words[i]);
            return false;
        }
        action.keys.push_back(keycode);
    }
    return true;
}

int main(int argc, char** argv)
{
    bool isShot = argc == 4 && std::strcmp(argv[1], "shot") == 0;
    bool isClose = argc == 3 && std::strcmp(argv[1], "close") == 0;
    bool isPress = argc == 5 && std::strcmp(argv[1], "press-at-map") == 0;
    bool isKey = argc == 6 && std::strcmp(argv[1], "key-at-map") == 0;
    bool isFrames = argc >= 5 && std::strcmp(argv[1], "frames") == 0;
    bool isWatch = argc == 6 && std::strcmp(argv[1], "watch-red") == 0;
    KeySym keysym = isKey ? XStringToKeysym(argv[5]) : 0;
    if ((!isShot && !isClose && !isPress && !isKey && !isFrames && !isWatch) || (isKey && keysym == NoSymbol))
        return usage();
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
    int status;
    if (isFrames) {
        Action action;
        if (!parseAction(d, argc - 5, argv + 5, action)) {
            XCloseDisplay(d);
            return usage();
        }
#ifndef WINDOW_TOOL_XTEST
        if (!action.keys.empty()) {
            std::fprintf(stderr, "window_tool: built without the XTest extension (Debian package libxtst-dev)\n");
            XCloseDisplay(d);
            return 77;
        }
#endif
        status = frames(d, w, argv[3], std::atof(argv[4]), action);
    } else {
        status = isWatch ? watchRed(d, w, std::atoi(argv[3]), std::atoi(argv[4]), std::atof(argv[5]))
                 : isShot ? shot(d, w, argv[3])
                          : closeRequest(d, w);
    }
    XCloseDisplay(d);
    return status;
}
