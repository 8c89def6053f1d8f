// The calculator: one keypad window, one press, one dialog on the console.
#include "app/keypad.h"
#include "app/options.h"
#include "common/console.h"
#include "platform/kit.h"

#include <cstddef>
#include <utility>

namespace {

// A button is its face with its label on top, created in that order and
// destroyed in the reverse order.
struct Button {
    Rectangle face;
    Text label;

    explicit Button(const keypad::Key& key)
        : face(key.x, key.y, key.width, key.height), label(key.x, key.y, key.label)
    {
    }
};

template <std::size_t... I>
std::array<Button, keypad::count> makeButtons(std::index_sequence<I...>)
{
    // Braced initialisers run in order, so the buttons are created in
    // keypad::creationOrder and destroyed in the reverse order.
    return {{Button(keypad::keys[keypad::creationOrder[I]])...}};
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
    console::start();
    options::handle(argc, argv);
    canvas::initCanvas("Calculator", 500, 700);
    using keypad::keys;
    std::array<Button, keypad::count> buttons = makeButtons(std::make_index_sequence<keypad::count>{});

    std::array<Button*, keypad::count> byTest{};
    for (int i = 0; i < keypad::count; ++i)
        byTest[keypad::creationOrder[i]] = &buttons[i];

    int clickPos = canvas::getClick();
    int cx = clickPos / 65536;
    int cy = clickPos % 65536;

    // Every test is made; the regions are disjoint, so at most one matches.
    for (int i = 0; i < keypad::count; ++i) {
        if (keypad::hits(keys[i], cx, cy)) {
            flash(byTest[i]->face, keys[i].closePause);
            if (keys[i].dialog)
                keys[i].dialog();
        }
    }
    return 0;
}
