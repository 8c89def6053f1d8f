// FLTK kit: one double-buffered window that paints the canvas's shapes in
// creation order. Everything runs on the calling thread; the window is kept
// live by pumping FLTK's event loop inside getClick and wait.
#include "platform/backend.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

namespace {

[[noreturn]] void quit(const char* message, int status)
{
    std::fprintf(stderr, "calculator: %s\n", message);
    std::_Exit(status);
}

// The display is gone (server stopped, connection broken): nothing more can
// be drawn or read, so the program ends at once without touching Xlib again.
int lostDisplay(Display*)
{
    quit("lost the connection to the display", 1);
}

[[noreturn]] void fatalError(const char* format, ...)
{
    char text[256];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    quit(text, 1);
}

// The whole pixels covered by a centred extent: ceil(c - size/2) to
// floor(c + size/2), both ends included.
struct Span {
    int first, last;
};

Span span(double centre, double size)
{
    return {static_cast<int>(std::ceil(centre - size / 2)), static_cast<int>(std::floor(centre + size / 2))};
}

void drawRectangle(const Sprite& s)
{
    Span xs = span(s.x(), s.width());
    Span ys = span(s.y(), s.height());
    int w = xs.last - xs.first + 1;
    int h = ys.last - ys.first + 1;
    if (w <= 0 || h <= 0)
        return;
    Color c = s.color();
    fl_color(c.r, c.g, c.b);
    if (s.filled())
        fl_rectf(xs.first, ys.first, w, h);
    else
        fl_rect(xs.first, ys.first, w, h);
}

void drawText(const Sprite& s)
{
    const char* text = s.message().c_str();
    if (!*text)
        return;
    Color c = s.color();
    fl_color(c.r, c.g, c.b);
    fl_font(FL_HELVETICA, 12);
    // Centre the ink box: half the width to the left, and the baseline below
    // the point by half the difference of ascent and descent.
    double ascent = fl_height() - fl_descent();
    int left = static_cast<int>(std::lround(s.x() - fl_width(text) / 2));
    int baseline = static_cast<int>(std::lround(s.y() + (ascent - fl_descent()) / 2));
    fl_draw(text, left, baseline);
}

class CanvasWindow : public Fl_Double_Window {
public:
    CanvasWindow(int w, int h, const char* title) : Fl_Double_Window(w, h)
    {
        copy_label(title);
        size_range(w, h, w, h);
        callback(onClose, this);
    }

    // Waiting for the press: pressing stops the wait, a close request ends
    // the program.
    bool accepting = false;
    bool pressed = false;
    int pressX = 0, pressY = 0;

    int handle(int event) override
    {
        switch (event) {
        case FL_PUSH:
            if (accepting && Fl::event_button() == FL_LEFT_MOUSE && Fl::event_x() >= 0 && Fl::event_x() < w() &&
                Fl::event_y() >= 0 && Fl::event_y() < h()) {
                // The first press counts; any behind it in the same batch
                // of events is dropped.
                pressX = Fl::event_x();
                pressY = Fl::event_y();
                pressed = true;
                accepting = false;
            }
            return 1;
        case FL_RELEASE:
        case FL_DRAG:
        case FL_KEYDOWN:
        case FL_KEYUP:
        case FL_SHORTCUT:
            // Swallowed so that no key (Escape included) reaches FLTK's
            // default handling, which would close the window.
            return 1;
        default:
            return Fl_Double_Window::handle(event);
        }
    }

    void draw() override
    {
        fl_color(255, 255, 255);
        fl_rectf(0, 0, w(), h());
        for (const Sprite* s : kitcore::shapes()) {
            if (s->kind() == Sprite::Kind::Rectangle)
                drawRectangle(*s);
            else
                drawText(*s);
        }
    }

private:
    static void onClose(Fl_Widget*, void* data)
    {
        auto* self = static_cast<CanvasWindow*>(data);
        // Only the window manager's close request is honoured, and only
        // while the keypad waits: it ends the run like a press on no button.
        if (Fl::event() != FL_CLOSE || !self->accepting)
            return;
        std::cout.flush();
        std::fflush(stdout);
        std::exit(0);
    }
};

CanvasWindow* window = nullptr;

// The connection made by unusable(), kept for open().
Display* probed = nullptr;

// Paints pending changes and waits until the server has them, so that what
// is on the screen matches the canvas when the caller goes on.
void repaintNow()
{
    if (!window)
        return;
    window->redraw();
    Fl::flush();
    XSync(fl_display, False);
}

} // namespace

namespace fltkkit {

const char* unusable()
{
    if (!probed)
        probed = XOpenDisplay(nullptr);
    return probed ? "" : "cannot open the display";
}

void open(const char* title, int width, int height)
{
    if (window)
        return;
    Fl::fatal = fatalError;
    Display* display = probed ? probed : XOpenDisplay(nullptr);
    if (!display)
        quit("cannot open the display", 1);
    fl_open_display(display);
    XSetIOErrorHandler(lostDisplay);

    window = new CanvasWindow(width, height, title);
    window->end();
    window->show();
    window->wait_for_expose();
    repaintNow();
}

void close()
{
    if (!window)
        return;
    window->hide();
    delete window;
    window = nullptr;
    Fl::flush();
    XSync(fl_display, False);
}

int click()
{
    if (!window)
        quit("no window to press in", 1);
    // Presses already made are read and dropped before the wait begins.
    XSync(fl_display, False);
    Fl::check();
    window->pressed = false;
    window->accepting = true;
    while (!window->pressed)
        Fl::wait(1.0);
    return window->pressX * 65536 + window->pressY;
}

void pause(float, int milliseconds)
{
    using Clock = std::chrono::steady_clock;
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        Clock::duration left = deadline - Clock::now();
        if (left <= Clock::duration::zero())
            return;
        if (window)
            Fl::wait(std::chrono::duration<double>(left).count());
        else
            std::this_thread::sleep_for(left);
    }
}

void colorLookup(const char*, Color)
{
}

void shapeAdded(const Sprite&)
{
    repaintNow();
}

void fillChanged(const Sprite&, bool, bool repaint)
{
    if (repaint)
        repaintNow();
    else if (window)
        window->redraw();
}

void colorChanged(const Sprite&, Color, bool repaint)
{
    if (repaint)
        repaintNow();
    else if (window)
        window->redraw();
}

void shapeRemoved(const Sprite&)
{
    if (window)
        window->redraw();
}

const char* environmentHelp()
{
    return "\n"
           "Environment:\n"
           "  DISPLAY  the X display on which the keypad window opens\n";
}

} // namespace fltkkit

const backend::Kit backend::windowKit = {
    fltkkit::unusable,     fltkkit::open,        fltkkit::close,       fltkkit::click,
    fltkkit::pause,        fltkkit::colorLookup, fltkkit::shapeAdded,  fltkkit::fillChanged,
    fltkkit::colorChanged, fltkkit::shapeRemoved, fltkkit::environmentHelp,
};
