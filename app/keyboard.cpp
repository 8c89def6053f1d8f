#include "app/keyboard.h"

#include "common/ascii.h"

#include <chrono>
#include <cmath>
#include <string>

namespace keypad {

namespace {

// Typed letters that follow each other within this time make one prefix.
constexpr std::chrono::milliseconds typingPause{1000};

void showFocus(Button& b)
{
    b.face.setColor(COLOR("black"), true);
    b.face.setFill(true, true);
    b.label.setColor(COLOR("white"), true);
    canvas::showFocus(&b.face);
}

void hideFocus(Button& b)
{
    b.face.setFill(false, true);
    b.face.setColor(COLOR("black"), true);
    b.label.setColor(COLOR("black"), true);
    canvas::showFocus(nullptr);
}

// The moves of the focus, from the button focus (-1 for none).
int nextInOrder(int focus, bool backwards)
{
    if (focus < 0)
        return backwards ? count - 1 : 0;
    return backwards ? (focus + count - 1) % count : (focus + 1) % count;
}

// The nearest face whose centre lies in the arrow's direction, within 45
// degrees of it, the distance across the direction counting twice; the
// first in the table's order among equals. None: the focus stays.
int nearestInDirection(int focus, canvas::Key arrow)
{
    if (focus < 0)
        return 0;
    const Key& from = keys[focus];
    int best = focus;
    double bestCost = 0;
    for (int i = 0; i < count; ++i) {
        double dx = keys[i].x - from.x, dy = keys[i].y - from.y;
        double along = 0, across = 0;
        switch (arrow) {
        case canvas::Key::Left:
            along = -dx, across = dy;
            break;
        case canvas::Key::Right:
            along = dx, across = dy;
            break;
        case canvas::Key::Up:
            along = -dy, across = dx;
            break;
        case canvas::Key::Down:
            along = dy, across = dx;
            break;
        default:
            return focus;
        }
        if (i == focus || along <= 0 || std::fabs(across) > along)
            continue;
        double cost = along + 2 * std::fabs(across);
        if (best == focus || cost < bestCost) {
            best = i;
            bestCost = cost;
        }
    }
    return best;
}

// The first button from start on (going round) whose label starts with
// typed, any case; -1 for none.
int startingWith(int start, std::string_view typed)
{
    for (int k = 0; k < count; ++k) {
        int i = ((start % count) + count + k) % count;
        if (ascii::startsWithAnyCase(keys[i].label, typed))
            return i;
    }
    return -1;
}

} // namespace

std::optional<canvas::Press> takePress(const std::array<Button*, count>& buttons)
{
    using Clock = std::chrono::steady_clock;
    int focus = -1;
    std::string typed;
    Clock::time_point lastTyped;
    for (;;) {
        canvas::Input in = canvas::getInput();
        if (in.press) {
            if (focus >= 0)
                hideFocus(*buttons[focus]);
            return canvas::Press{in.x, in.y};
        }
        int to = focus;
        switch (in.key) {
        case canvas::Key::Escape:
            if (focus >= 0)
                hideFocus(*buttons[focus]);
            return std::nullopt;
        case canvas::Key::Enter:
        case canvas::Key::Space:
            if (focus < 0)
                continue;
            // The label back to black; the flash itself then turns the
            // face red and back.
            buttons[focus]->label.setColor(COLOR("black"), true);
            canvas::showFocus(nullptr);
            return canvas::Press{static_cast<int>(keys[focus].x), static_cast<int>(keys[focus].y)};
        case canvas::Key::Tab:
        case canvas::Key::BackTab:
            to = nextInOrder(focus, in.key == canvas::Key::BackTab);
            break;
        case canvas::Key::Left:
        case canvas::Key::Right:
        case canvas::Key::Up:
        case canvas::Key::Down:
            to = nearestInDirection(focus, in.key);
            break;
        case canvas::Key::Character: {
            // A letter typed soon after the last one extends the prefix,
            // which may still fit the button that has the focus; a letter
            // on its own moves to the next button it starts.
            const Clock::time_point now = Clock::now();
            const bool extends = !typed.empty() && now - lastTyped < typingPause;
            lastTyped = now;
            typed = extends ? typed + in.character : std::string(1, in.character);
            int found = startingWith(focus < 0 ? 0 : extends ? focus : focus + 1, typed);
            if (found < 0 && extends) {
                typed = std::string(1, in.character);
                found = startingWith(focus + 1, typed);
            }
            if (found >= 0)
                to = found;
            break;
        }
        default:
            continue;
        }
        if (to == focus)
            continue;
        if (focus >= 0)
            hideFocus(*buttons[focus]);
        focus = to;
        showFocus(*buttons[focus]);
    }
}

} // namespace keypad
