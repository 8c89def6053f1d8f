// The keypad as data: drawing, hit testing and dispatch all read this table.
#pragma once

#include <array>

// Everything of the keypad stands in this namespace, so that no name of it
// meets a C library's global name at link time (curses has a keypad()).
namespace keypad {

// The flash, in seconds: the face shows red for redPause, then, back to its
// own look, stays for its key's closePause before the window closes.
constexpr float redPause = 0.5f;
constexpr float defaultClosePause = 0.2f;
constexpr float triangleClosePause = 0.1f;   // "Triangle Prop" closes sooner

struct Key {
    const char* label;
    double x, y;          // centre
    double width, height;
    void (*dialog)();     // the button's operation dialog
    int created;          // its place in the order the buttons are made (1 first)
    float closePause = defaultClosePause;
};

constexpr int count = 36;

// In hit-test order ("Add(+)" first, "nCr" last).
extern const std::array<Key, count> keys;

// Indices into keys in the order the buttons are created, from each key's
// created ("nCr" is made 15th, straight after "nPr").
std::array<int, count> creationOrder();

// True when the press (cx, cy) lies on the key's face, edges included; the
// edges are compared as real numbers, so half-pixel faces keep their rows.
bool hits(const Key& key, int cx, int cy);

} // namespace keypad
