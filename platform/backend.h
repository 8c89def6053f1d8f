// What a kit implementation supplies under the shared canvas code.
#pragma once

#include "platform/kit.h"

#include <vector>

namespace backend {

void open(const char* title, int width, int height);
void close();
int click();
// milliseconds is trunc(seconds * 1000), already worked out.
void pause(float seconds, int milliseconds);
void colorLookup(const char* name, Color result);
void shapeAdded(const Sprite& s);
void fillChanged(const Sprite& s, bool fill, bool repaint);
void colorChanged(const Sprite& s, Color color, bool repaint);
void shapeRemoved(const Sprite& s);
const char* environmentHelp();
bool finishOutput();

// A kit as a table of its operations, for the program that carries more than
// one: platform/choose.cpp supplies the functions above by handing each call
// to the kit it picks when the canvas opens.
struct Kit {
    // Why the kit cannot show the keypad here, or "" when it can.
    const char* (*unusable)();
    void (*open)(const char* title, int width, int height);
    void (*close)();
    int (*click)();
    void (*pause)(float seconds, int milliseconds);
    void (*colorLookup)(const char* name, Color result);
    void (*shapeAdded)(const Sprite& s);
    void (*fillChanged)(const Sprite& s, bool fill, bool repaint);
    void (*colorChanged)(const Sprite& s, Color color, bool repaint);
    void (*shapeRemoved)(const Sprite& s);
    const char* (*environmentHelp)();
    bool (*finishOutput)();
};

extern const Kit windowKit;    // platform/fltk
extern const Kit terminalKit;  // platform/terminal

} // namespace backend

namespace kitcore {

// Where the keypad is to be shown, as canvas::useDevice was told.
canvas::Device device();

} // namespace kitcore

namespace kitcore {

// The shapes currently on the canvas, in creation order.
const std::vector<const Sprite*>& shapes();

// What setApplication was given (a null name and icon until then).
struct Application {
    const char* name = nullptr;
    const unsigned char* iconPixels = nullptr;
    int iconSize = 0;
};
const Application& application();

} // namespace kitcore
