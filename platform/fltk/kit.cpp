// FLTK kit: one double-buffered window that paints the canvas's shapes in
// creation order. Everything runs on the calling thread; the window is kept
// live by pumping FLTK's event loop inside the waits for input and pauses.
// Built as a module of its own (see platform/kits.h): FLTK and X are loaded
// only when the window is tried.
//
// The window is drawn at a scale for high-density screens: every keypad
// pixel becomes a block of device pixels, and a press is mapped back to the
// keypad pixel it fell on before the caller sees it.
//
// When the desktop's accessibility bus is there, the keypad is also
// published on it, once it is on the screen, by a module of its own
// (accessibility.h); from then on the waits go through that module, which
// services the bus while it waits for the display.
#include "platform/kits.h"

#include "common/fail.h"
#include "common/module.h"
#include "platform/fltk/accessibility.h"
#include "platform/fltk/pixels.h"
#include "platform/span.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Image.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <deque>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace {

const kits::Host* host = nullptr;

// The display is gone (server stopped, connection broken): nothing more can
// be drawn or read, so the program ends. Should anything on the way out
// touch Xlib again, it ends there and then.
bool displayLost = false;

int lostDisplay(Display*)
{
    if (displayLost)
        std::_Exit(1);
    displayLost = true;
    console::fail(1, "lost the connection to the display");
}

[[noreturn]] void fatalError(const char* format, ...)
{
    char text[256];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    console::fail(1, text);
}

// Device pixels per keypad pixel, from 1 to 4; at 1 the window is drawn
// exactly as the keypad table gives it.
double scale = 1;

// CALCULATOR_SCALE when set and not empty, else 0. A value that is not a
// number from 1 to 4 ends the program with status 2.
double scaleFromEnvironment()
{
    const char* text = std::getenv("CALCULATOR_SCALE");
    if (!text || !*text)
        return 0;
    double value = 0;
    if (window_pixels::parseNumber(text, value) && value >= 1 && value <= 4)
        return value;
    std::string shown;
    for (const char* c = text; *c; ++c)
        shown += static_cast<unsigned char>(*c) < 0x20 || *c == 0x7f ? '?' : *c;
    console::fail(2, "CALCULATOR_SCALE must be a number from 1 to 4 (got '" + shown + "')");
}

// What desktops set for high-density screens: the resource Xft.dpi over 96,
// rounded to a quarter, from 1 to 4. Without the resource, or with a value
// that is not a positive number, 1.
double scaleFromResources(Display* display)
{
    const char* resources = XResourceManagerString(display);
    if (!resources)
        return 1;
    XrmInitialize();
    XrmDatabase database = XrmGetStringDatabase(resources);
    char* type = nullptr;
    XrmValue value = {0, nullptr};
    double dpi = 0;
    if (database && XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr) {
        std::string_view text(value.addr);
        while (!text.empty() && std::strchr(" \t", text.back()))
            text.remove_suffix(1);
        if (!window_pixels::parseNumber(text, dpi))
            dpi = 0;
    }
    if (database)
        XrmDestroyDatabase(database);
    if (!(dpi > 0))
        return 1;
    return std::clamp(std::round(dpi / 96 * 4) / 4, 1.0, 4.0);
}

int devicePixel(int p)
{
    return window_pixels::devicePixel(p, scale);
}

int keypadPixel(int d)
{
    return window_pixels::keypadPixel(d, scale);
}

// The device pixels a face covers; an empty box for a face that covers
// no keypad pixel.
accessibility::Box faceBox(const Sprite& s)
{
    const kits::Span xs = kits::covered(s.x(), s.width());
    const kits::Span ys = kits::covered(s.y(), s.height());
    if (xs.empty() || ys.empty())
        return {};
    const int left = devicePixel(xs.first), top = devicePixel(ys.first);
    return {left, top, devicePixel(xs.last + 1) - left, devicePixel(ys.last + 1) - top};
}

void drawRectangle(const Sprite& s)
{
    const auto [left, top, w, h] = faceBox(s);
    if (w == 0)
        return;
    // The outline is as many device pixels wide as the scale, rounded.
    int line = std::max(1, static_cast<int>(std::lround(scale)));
    Color c = s.color();
    fl_color(c.r, c.g, c.b);
    if (s.filled() || 2 * line >= w || 2 * line >= h) {
        fl_rectf(left, top, w, h);
    } else {
        fl_rectf(left, top, w, line);
        fl_rectf(left, top + h - line, w, line);
        fl_rectf(left, top + line, line, h - 2 * line);
        fl_rectf(left + w - line, top + line, line, h - 2 * line);
    }
}

void drawText(const Sprite& s)
{
    const char* text = s.message().c_str();
    if (!*text)
        return;
    Color c = s.color();
    fl_color(c.r, c.g, c.b);
    fl_font(FL_HELVETICA, static_cast<int>(std::lround(12 * scale)));
    // Centre the ink box: half the width to the left, and the baseline below
    // the point by half the difference of ascent and descent.
    double ascent = fl_height() - fl_descent();
    int left = static_cast<int>(std::lround(s.x() * scale - fl_width(text) / 2));
    int baseline = static_cast<int>(std::lround(s.y() * scale + (ascent - fl_descent()) / 2));
    fl_draw(text, left, baseline);
}

// Whether the X key event being handled is Shift-Tab as XKB reports it
// (ISO_Left_Tab), whatever the modifiers say.
bool leftTab()
{
    if (!fl_xevent || fl_xevent->type != KeyPress)
        return false;
    XKeyEvent event = fl_xevent->xkey;
    KeySym sym = NoSymbol;
    char text[8];
    XLookupString(&event, text, sizeof text, &sym, nullptr);
    return sym == XK_ISO_Left_Tab;
}

// The key of the event being handled, as the keypad knows keys; Key::NoKey
// for any other. FLTK reports the keypad's arrows as the arrows, and its
// Enter and Tab as keys of their own.
canvas::Input keyInput()
{
    canvas::Input in;
    const int key = Fl::event_key();
    switch (key) {
    case FL_Tab:
    case FL_KP + '\t':
        in.key = Fl::event_state(FL_SHIFT) || leftTab() ? canvas::Key::BackTab : canvas::Key::Tab;
        return in;
    case FL_Left:
        in.key = canvas::Key::Left;
        return in;
    case FL_Right:
        in.key = canvas::Key::Right;
        return in;
    case FL_Up:
        in.key = canvas::Key::Up;
        return in;
    case FL_Down:
        in.key = canvas::Key::Down;
        return in;
    case FL_Enter:
    case FL_KP_Enter:
        in.key = canvas::Key::Enter;
        return in;
    case FL_Escape:
        in.key = canvas::Key::Escape;
        return in;
    default:
        break;
    }
    const char* text = Fl::event_text();
    if (Fl::event_length() == 1 && !Fl::event_state(FL_CTRL | FL_ALT | FL_META)) {
        if (text[0] == ' ') {
            in.key = canvas::Key::Space;
        } else if (text[0] > 0x20 && text[0] < 0x7f) {
            in.key = canvas::Key::Character;
            in.character = text[0];
        }
    }
    return in;
}

class CanvasWindow : public Fl_Double_Window {
public:
    CanvasWindow(int w, int h, const char* title) : Fl_Double_Window(w, h)
    {
        copy_label(title);
        size_range(w, h, w, h);
        callback(onClose, this);
    }

    // Presses and keys in the order they came, for the waits for input to
    // take. A close request ends the program, but only during such a wait.
    std::deque<canvas::Input> inputs;
    bool accepting = false;
    // Drawn at least once: the keypad has been on the screen.
    bool painted = false;

    int handle(int event) override
    {
        switch (event) {
        case FL_PUSH:
            if (Fl::event_button() == FL_LEFT_MOUSE && Fl::event_x() >= 0 && Fl::event_x() < w() &&
                Fl::event_y() >= 0 && Fl::event_y() < h()) {
                canvas::Input in;
                in.press = true;
                in.x = keypadPixel(Fl::event_x());
                in.y = keypadPixel(Fl::event_y());
                inputs.push_back(in);
            }
            return 1;
        case FL_KEYDOWN:
        case FL_SHORTCUT:
            // A key comes as FL_SHORTCUT when FLTK has given the window no
            // focus of its own yet: before its focus-in event, or when the
            // X focus follows the pointer with no window manager. Either
            // way it was typed in the window. Taken here, no key reaches
            // FLTK's own handling (Escape closing the window, Tab moving
            // its focus).
            if (canvas::Input in = keyInput(); in.key != canvas::Key::NoKey)
                inputs.push_back(in);
            return 1;
        case FL_RELEASE:
        case FL_DRAG:
        case FL_KEYUP:
            return 1;
        default:
            return Fl_Double_Window::handle(event);
        }
    }

    void draw() override
    {
        painted = true;
        fl_color(255, 255, 255);
        fl_rectf(0, 0, w(), h());
        for (const Sprite* s : host->shapes()) {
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
        std::exit(0);
    }
};

CanvasWindow* window = nullptr;

// The window is built hidden and first shown when the program needs the
// screen: waiting for the press, pausing or asking for a repaint. The
// shapes made before then are all there when it appears, so its first paint
// shows them whole and it is never on the screen half drawn.
void appear()
{
    if (window->shown())
        return;
    window->show();
    window->wait_for_expose();
}

// The connection made by probe(), kept for open().
Display* probed = nullptr;

// Paints pending changes and waits until the server has them, so that what
// is on the screen matches the canvas when the caller goes on.
void repaintNow()
{
    if (!window)
        return;
    appear();
    window->redraw();
    Fl::flush();
    XSync(fl_display, False);
}

// --- The accessibility bus -------------------------------------------------

// The module that publishes the keypad, once it has; nullptr while it has
// not, and for good when there is no bus.
const accessibility::Bridge* bridge = nullptr;
bool bridgeTried = false;
// The button with the keyboard focus, or -1, for the bus.
int focusedButton = -1;

enum class Bus { Absent, Named, AskSession };

// Whether an accessibility bus is there, found without loading anything, as
// the bridge itself finds it: not when NO_AT_BRIDGE is 1; else at the
// address AT_SPI_BUS_ADDRESS names, or the one its launcher leaves on the
// X root window (AT_SPI_BUS). Without either, the session bus, when there
// is one, may know of a bus (AskSession).
Bus accessibilityBus()
{
    if (const char* off = std::getenv("NO_AT_BRIDGE"); off && std::atoi(off) == 1)
        return Bus::Absent;
    if (const char* address = std::getenv("AT_SPI_BUS_ADDRESS"); address && *address)
        return Bus::Named;
    if (Atom property = XInternAtom(fl_display, "AT_SPI_BUS", True); property != None) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        const int got = XGetWindowProperty(fl_display, RootWindow(fl_display, fl_screen), property, 0, 0, False,
                                           AnyPropertyType, &type, &format, &items, &after, &data);
        if (data)
            XFree(data);
        if (got == Success && type != None)
            return Bus::Named;
    }
    const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return session && *session ? Bus::AskSession : Bus::Absent;
}

// The accessibility module, when it is there and trusted: found, checked
// and loaded as every module of the program is (common/module.h).
const accessibility::Bridge* loadBridge()
{
    std::string why;
    auto entry = reinterpret_cast<accessibility::Entry>(
        module::load(accessibility::moduleName, accessibility::entryName, why));
    const accessibility::Bridge* found = entry ? entry() : nullptr;
    return found && found->version == accessibility::version ? found : nullptr;
}

// The face of the button (an index into the application's buttons): the
// rectangle centred on the button's centre.
const Sprite* faceOf(int button)
{
    const std::span<const canvas::Button> buttons = host->application().buttons;
    if (button < 0 || static_cast<std::size_t>(button) >= buttons.size())
        return nullptr;
    const canvas::Button& b = buttons[static_cast<std::size_t>(button)];
    for (const Sprite* s : host->shapes())
        if (s->kind() == Sprite::Kind::Rectangle && s->x() == b.x && s->y() == b.y)
            return s;
    return nullptr;
}

int buttonOf(const Sprite* face)
{
    for (int i = 0; face && static_cast<std::size_t>(i) < host->application().buttons.size(); ++i)
        if (faceOf(i) == face)
            return i;
    return -1;
}

accessibility::Box frameOnScreen()
{
    accessibility::Box box;
    if (!window || !window->shown())
        return box;
    Window child;
    XTranslateCoordinates(fl_display, fl_xid(window), RootWindow(fl_display, fl_screen), 0, 0, &box.x, &box.y,
                          &child);
    box.width = window->w();
    box.height = window->h();
    return box;
}

accessibility::Box faceInWindow(int button)
{
    const Sprite* face = faceOf(button);
    return face ? faceBox(*face) : accessibility::Box{};
}

// The action on a button: the press a left click at its centre gives, taken
// only while the keypad waits for its press and has none yet, so that a
// second action, or one during the flash, does nothing.
bool pressFromBus(int button)
{
    if (!window || !window->accepting || !faceOf(button))
        return false;
    for (const canvas::Input& in : window->inputs)
        if (in.press)
            return false;
    const canvas::Button& b = host->application().buttons[static_cast<std::size_t>(button)];
    canvas::Input in;
    in.press = true;
    in.x = static_cast<int>(b.x);
    in.y = static_cast<int>(b.y);
    window->inputs.push_back(in);
    return true;
}

accessibility::Window onBus = {nullptr, frameOnScreen, faceInWindow, pressFromBus};

// The bus is tried this long after the keypad's first paint, so that the
// display has drawn the keypad before anything of the bus (loading the
// libraries, connecting, the bus's own clients of the display) competes
// with it.
constexpr std::chrono::milliseconds publishDelay{100};

// Publishes the keypad on the bus, if there is one: called once it has been
// painted and sent to the display, so that the keypad is on the screen
// before anything of the bus is loaded or connected.
void publish()
{
    bridgeTried = true;
    const Bus bus = accessibilityBus();
    if (bus == Bus::Absent)
        return;
    const accessibility::Bridge* found = loadBridge();
    onBus.host = host;
    if (!found || !found->start(&onBus, bus == Bus::AskSession))
        return;
    bridge = found;
    bridge->focus(focusedButton);
    bridge->waiting(window->accepting);
}

// Waits up to seconds for the display, keeping the window live; with the
// bus, servicing it too. Handles what came before returning.
void waitEvents(double seconds)
{
    if (!bridge) {
        Fl::wait(seconds);
        return;
    }
    Fl::flush();
    if (XQLength(fl_display) == 0)
        bridge->wait(ConnectionNumber(fl_display), seconds);
    Fl::wait(0);
}

// A bad CALCULATOR_SCALE is refused before the display is opened, so that
// the message is the same whether it can be opened or not.
kits::Probe probe()
{
    scale = scaleFromEnvironment();
    if (!probed)
        probed = XOpenDisplay(nullptr);
    return probed ? kits::Probe::canRun() : kits::Probe::cannot();
}

void open(const char* title, int width, int height)
{
    if (window)
        return;
    Fl::fatal = fatalError;
    Display* display = probed ? probed : XOpenDisplay(nullptr);
    if (!display)
        console::fail(1, "cannot open the display");
    fl_open_display(display);
    XSetIOErrorHandler(lostDisplay);
    if (scale == 0)
        scale = scaleFromResources(display);

    window = new CanvasWindow(devicePixel(width), devicePixel(height), title);
    window->end();
    // The class (WM_CLASS "name", "Name") and the icon by which docks and task
    // bars know the program; FLTK copies the icon.
    const canvas::Application& app = host->application();
    if (app.name)
        window->xclass(app.name);
    if (app.iconPixels && app.iconSize > 0) {
        Fl_RGB_Image icon(app.iconPixels, app.iconSize, app.iconSize, 4);
        window->icon(&icon);
    }
}

void close()
{
    if (!window)
        return;
    if (bridge) {
        bridge->stop();
        bridge = nullptr;
    }
    window->hide();
    delete window;
    window = nullptr;
    Fl::flush();
    XSync(fl_display, False);
}

canvas::Input input(bool discardEarlier)
{
    if (!window)
        console::fail(1, "no window to press in");
    if (discardEarlier && window->shown()) {
        // Presses and keys already made are read and dropped before the
        // first wait begins.
        XSync(fl_display, False);
        Fl::check();
        window->inputs.clear();
    }
    window->accepting = true;
    if (bridge)
        bridge->waiting(true);
    // Shown only now, the window hears every press made on it: the first
    // can come before its first paint has been handled.
    window->show();
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> publishAt;
    for (;;) {
        // Paints what changed, the first paint among it, before anything
        // else is done.
        Fl::flush();
        double longest = 1.0;
        if (!bridgeTried && window->painted) {
            const Clock::time_point now = Clock::now();
            if (!publishAt)
                publishAt = now + publishDelay;
            if (now >= *publishAt)
                publish();
            else
                longest = std::chrono::duration<double>(*publishAt - now).count();
        }
        if (!window->inputs.empty())
            break;
        waitEvents(longest);
    }
    window->accepting = false;
    if (bridge)
        bridge->waiting(false);
    canvas::Input in = window->inputs.front();
    window->inputs.pop_front();
    return in;
}

void pause(float, int milliseconds)
{
    using Clock = std::chrono::steady_clock;
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        Clock::duration left = deadline - Clock::now();
        if (left <= Clock::duration::zero())
            return;
        if (window) {
            appear();
            waitEvents(std::chrono::duration<double>(left).count());
        } else {
            std::this_thread::sleep_for(left);
        }
    }
}

void shapeAdded(const Sprite&)
{
    // Before the window is shown there is nothing to paint: it appears with
    // every shape made so far.
    if (window && window->shown())
        repaintNow();
}

// A shape's fill or colour changed: painted now when repaint, else with
// the next paint.
void shapeChanged(bool repaint)
{
    if (repaint)
        repaintNow();
    else if (window)
        window->redraw();
}

void fillChanged(const Sprite&, bool, bool repaint)
{
    shapeChanged(repaint);
}

void colorChanged(const Sprite&, Color, bool repaint)
{
    shapeChanged(repaint);
}

void shapeRemoved(const Sprite&)
{
    if (window)
        window->redraw();
}

// The focus is the shapes' own look, drawn as they change; the bus hears
// which button has it.
void focus(const Sprite* face)
{
    focusedButton = buttonOf(face);
    if (bridge)
        bridge->focus(focusedButton);
}

const kits::Module windowKit = {
    kits::interfaceVersion,
    probe,
    {open, close, input, pause, nullptr, shapeAdded, fillChanged, colorChanged, shapeRemoved, focus, nullptr},
};

} // namespace

extern "C" [[gnu::visibility("default")]] const kits::Module* calculator_kit(const kits::Host* given)
{
    host = given;
    return &windowKit;
}
