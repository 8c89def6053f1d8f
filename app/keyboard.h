// The keypad's one press, by mouse or by keyboard. The keyboard's rules are
// written here once, for every kit: the kits only report the keys.
#pragma once

#include "app/keypad.h"
#include "platform/kit.h"

#include <array>
#include <optional>

namespace keypad {

// A button is its face with its label on top, created in that order and
// destroyed in the reverse order.
struct Button {
    Rectangle face;
    Text label;

    explicit Button(const Key& key) : face(key.x, key.y, key.width, key.height), label(key.x, key.y, key.label) {}
};

// Waits for the press and returns it, in keypad pixels: a press of the
// left button, or Enter or Space on the button that has the focus, which
// stands for a press at its centre. Nothing (std::nullopt) for
// Escape, which ends the run as a press on no button does.
//
// No focus is shown until the first key that moves it, so that a person who
// only clicks sees nothing new and a stray Enter presses nothing. Tab and
// Shift-Tab move it in the table's order, the arrow keys to the nearest
// face in their direction, and typed letters to the next button whose label
// starts with them. The focused button shows an inverted face (filled
// black, its label white); it takes its own look back before it flashes.
// buttons: in the table's order.
std::optional<canvas::Press> takePress(const std::array<Button*, count>& buttons);

} // namespace keypad
