// The calculator: one keypad window, one press, one dialog on the console.
#include "app/keypad.h"
#include "app/options.h"
#include "platform/kit.h"

#include <cstddef>
#include <utility>

namespace {

// A button is its face with its label on top, created in that order and
// destroyed in the reverse order.
struct Button {
    Rectangle face;
    Text label;

    explicit Button(const Key& key)
        : face(key.x, key.y, key.width, key.height), label(key.x, key.y, key.label)
    {
    }
};

template <std::size_t... I>
std::array<Button, keyCount> makeButtons(std::index_sequence<I...>)
{
    // Braced initialisers run in order, so the buttons are created in
    // creationOrder and destroyed in the reverse order.
    return {{Button(keypad[creationOrder[I]])...}};
}

void flash(Rectangle& face, float closePause)
{
    face.setFill(true, true);
    face.setColor(COLOR("red"), true);
    canvas::wait(0.5f);
    face.setColor(COLOR("white"), true);
    face.setFill(false, true);
    face.setColor(COLOR("black"), true);
    canvas::wait(closePause);
    canvas::closeCanvas();
}

} // namespace

int main(int argc, char** argv)
{
    options::handle(argc, argv);
    canvas::initCanvas("Calculator", 500, 700);
    std::array<Button, keyCount> buttons = makeButtons(std::make_index_sequence<keyCount>{});

    std::array<Button*, keyCount> byTest{};
    for (int i = 0; i < keyCount; ++i)
        byTest[creationOrder[i]] = &buttons[i];

    int clickPos = canvas::getClick();
    int cx = clickPos / 65536;
    int cy = clickPos % 65536;

    // Every test is made; the regions are disjoint, so at most one matches.
    for (int i = 0; i < keyCount; ++i) {
        if (hits(keypad[i], cx, cy)) {
            flash(byTest[i]->face, keypad[i].closePause);
            if (keypad[i].dialog)
                keypad[i].dialog();
        }
    }
    return 0;
}
