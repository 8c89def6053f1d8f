// The calculator: one keypad, one press, one dialog on the console.
#include "app/keyboard.h"
#include "app/keypad.h"
#include "app/keypad_icon.h"
#include "app/options.h"
#include "app/report.h"
#include "app/streams.h"
#include "common/keywait.h"
#include "platform/kit.h"
#include "platform/kit_choice.h"
#include "platform/keywait.h"

#include <cstddef>
#include <utility>

namespace {

template <std::size_t... I>
std::array<keypad::Button, keypad::count> makeButtons(const std::array<int, keypad::count>& order,
                                                      std::index_sequence<I...>)
{
    // Braced initialisers run in order, so the buttons are created in the
    // keys' order of creation and destroyed in the reverse order.
    return {{keypad::Button(keypad::keys[order[I]])...}};
}

// The buttons as the kits may offer them by name.
std::array<canvas::Button, keypad::count> byName()
{
    std::array<canvas::Button, keypad::count> named{};
    for (int i = 0; i < keypad::count; ++i)
        named[i] = {keypad::keys[i].label, keypad::keys[i].x, keypad::keys[i].y};
    return named;
}

void flash(Rectangle& face, float closePause)
{
    face.setFill(true, true);
    face.setColor(COLOR("red"), true);
    canvas::wait(keypad::redPause);
    face.setColor(COLOR("white"), true);
    face.setFill(false, true);
    face.setColor(COLOR("black"), true);
    canvas::wait(closePause);
    canvas::closeCanvas();
}

} // namespace

int main(int argc, char** argv)
{
    streams::reopenClosedDescriptors();
    streams::checkOutputAtExit();
    // The dialogs' key wait takes its key from the terminal through the
    // platform's wait (common/keywait.h).
    console::setTerminalKeyWait(keywait::terminalKey);
    static const std::array<canvas::Button, keypad::count> named = byName();
    canvas::setApplication({"calculator", keypad::iconPixels, keypad::iconSize, named});
    if (options::handle(argc, argv).accuracy)
        report::enable();
    canvas::initCanvas("Calculator", 500, 700);
    using keypad::keys;
    const std::array<int, keypad::count> order = keypad::creationOrder();
    std::array<keypad::Button, keypad::count> buttons =
        makeButtons(order, std::make_index_sequence<keypad::count>{});

    std::array<keypad::Button*, keypad::count> byTest{};
    for (int i = 0; i < keypad::count; ++i)
        byTest[order[i]] = &buttons[i];

    // Escape gives no press: the run ends as after a press on no button.
    if (std::optional<canvas::Press> press = keypad::takePress(byTest)) {
        auto [cx, cy] = *press;
        // Every test is made; the regions are disjoint, so at most one matches.
        for (int i = 0; i < keypad::count; ++i) {
            if (keypad::hits(keys[i], cx, cy)) {
                flash(byTest[i]->face, keys[i].closePause);
                report::dialogStarts(keys[i].label);
                keys[i].dialog();
            }
        }
    }
    // The accuracy report, the dialog's output complete: here rather than
    // as the program ends, since in the page the report waits for its
    // reference, which the handlers of the end cannot.
    return report::finish() ? 0 : 1;
}
