// Between the window kit and the module that publishes its keypad on the
// desktop's accessibility bus (the module window-accessibility,
// accessibility.cpp).
//
// The module needs ATK, the AT-SPI bridge, GLib and D-Bus, so the window
// kit loads it only when a bus is there, once the keypad is on the screen:
// without a bus none of those libraries is loaded. Everything runs on the
// window's thread: the kit hands the module its waits, and the module
// services GLib's main context while it polls the X connection.
#pragma once

#include "platform/kits.h"

namespace accessibility {

// The modules' interface version (common/module.h, CALC_MODULE_VERSION in
// the top-level CMakeLists.txt), raised whenever Window or Bridge change:
// it is in the module's file name, and the module hands it back.
constexpr int version = CALC_MODULE_VERSION;

// A box in device pixels: the left and top edges, the width and height.
struct Box {
    int x = 0, y = 0, width = 0, height = 0;
};

// What the window offers the bus. Buttons are indices into the host's
// application buttons, in the keypad table's order.
struct Window {
    const kits::Host* host;
    // The window's drawing area on the screen.
    Box (*frame)();
    // The face of the button inside the window, as it is drawn; an empty
    // box when it is not on the canvas.
    Box (*face)(int button);
    // Presses the button as a left click at its centre does; false, and
    // nothing done, when the keypad is not waiting for its press or
    // already has one.
    bool (*press)(int button);
};

struct Bridge {
    int version;
    // Publishes the window on the bus; askSessionBus: no bus was named, so
    // the session bus is asked first whether one runs (nothing is
    // published when none does). False when nothing was published: no bus,
    // or one that refused. Nothing is ever printed.
    bool (*start)(const Window* window, bool askSessionBus);
    // The button with the keyboard focus, or -1.
    void (*focus)(int button);
    // Whether the keypad waits for its press (the frame is active).
    void (*waiting)(bool waiting);
    // Waits up to seconds for descriptor fd to have input, servicing the
    // bus meanwhile; returns early once anything came.
    void (*wait)(int fd, double seconds);
    // The window goes: it leaves the bus, and the module is idle from then on.
    void (*stop)();
};

// The one function the module exports.
using Entry = const Bridge* (*)();
constexpr const char* entryName = "calculator_accessibility";
constexpr const char* moduleName = "window-accessibility";

} // namespace accessibility
