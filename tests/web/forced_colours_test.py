"""The keypad in forced colours, a system's high-contrast mode, as Chromium
emulates it (the forced-colors media feature, with a dark scheme so that
every system colour differs from the page's own): drawn in the system's
colours, text and outlines in CanvasText on Canvas and the flash in
Highlight; nothing over the canvas shows; every face is there to press.
"""

import time

import pytest

import web_page
from web_page import BLACK, WHITE, face_pixels_ok

SYSTEM = ("CanvasText", "Highlight", "HighlightText")


def emulate(browser, forced):
    browser.cdp("Emulation.setEmulatedMedia", features=[
        {"name": "forced-colors", "value": "active" if forced else "none"},
        {"name": "prefers-color-scheme", "value": "dark"}])


@pytest.fixture
def forced(browser):
    emulate(browser, True)
    yield browser
    browser.cdp("Emulation.setEmulatedMedia", features=[])


def hex_colour(rgb):
    return "#%02x%02x%02x" % rgb


def faces_problems(shot, keys, outline, around):
    """What is wrong with the 36 faces in the screenshot: each outline to
    its last pixel on its background, and a label drawn on it."""
    problems = [p for k in keys if (p := face_pixels_ok(shot, k, 1, around, outline, around))]
    for k in keys:
        left, _, right, _ = k.device_box(1)
        if all(shot.pixel(x, round(k.y)) == around for x in range(left + 2, right - 1)):
            problems.append(f"{k.label}: no label drawn on the face")
    return problems


def wait_for_corner(browser, colour):
    """Waits until the canvas's first pixel is the colour (a repaint in new
    colours begins with the background)."""
    end = time.monotonic() + web_page.WAIT
    while browser.canvas_pixels().pixel(0, 0) != colour:
        assert time.monotonic() < end, f"the keypad was not drawn again in {colour}"
        time.sleep(0.01)


def test_keypad_in_system_colours(forced, server, keys, key):
    """In forced colours: every face outlined in CanvasText on Canvas with
    its label; the page shows the canvas's pixels and nothing else over
    them (the buttons' elements stay unseen); each face's centre is the
    canvas's, so a press lands on it; a press flashes the face in
    Highlight, its label in HighlightText, and runs the dialog."""
    b = forced
    b.open(server.url)
    colours = b.system_colours(*SYSTEM)
    canvas, text = colours["Canvas"], colours["CanvasText"]
    assert canvas != WHITE and text != BLACK, f"the emulated system colours are the page's own: {colours}"
    shot = b.canvas_screenshot()
    problems = faces_problems(shot, keys, text, canvas)
    assert not problems, "\n".join(problems)
    drawn = b.canvas_pixels()
    differ = [(x, y) for y in range(drawn.height) for x in range(drawn.width) if shot.pixel(x, y) != drawn.pixel(x, y)]
    assert not differ, f"{len(differ)} pixels over the canvas are not the canvas's, the first at {differ[0]}"
    covered = b.js("const c = document.querySelector('#keypad canvas'), r = c.getBoundingClientRect();"
                   "return arguments[0].filter(([x, y]) => document.elementFromPoint(r.left + x, r.top + y) !== c)",
                   [list(k.centre) for k in keys])
    assert not covered, f"something over the canvas at the centres {covered}"

    k = key["x^n"]
    start = len(b.draw_log())
    b.press(*k.centre)
    b.wait_state("reading")
    left, top, right, bottom = k.device_box(1)
    box = [left, top, right + 1 - left, bottom + 1 - top]
    log = b.draw_log()[start:]
    flash = [i for i, e in enumerate(log) if e[0] == "rect" and e[3:] == box and e[2] == hex_colour(colours["Highlight"])]
    assert flash, f"no fill of {k.label} in Highlight {colours['Highlight']}"
    label = next(e for e in log[flash[0]:] if e[0] == "text" and e[3] == k.label)
    assert label[2] == hex_colour(colours["HighlightText"]), f"the label on the flash in {label[2]}"


def test_redrawn_when_forced_colours_turn_on_and_off(browser, server, keys):
    """Forced colours turned on while the keypad waits draw it again in the
    system's colours; turned off, in its own black on white."""
    b = browser
    try:
        emulate(b, False)
        b.open(server.url)
        emulate(b, True)
        colours = b.system_colours("CanvasText")
        wait_for_corner(b, colours["Canvas"])
        problems = faces_problems(b.canvas_screenshot(), keys, colours["CanvasText"], colours["Canvas"])
        assert not problems, "\n".join(problems)
    finally:
        b.cdp("Emulation.setEmulatedMedia", features=[])
    wait_for_corner(b, WHITE)
    problems = faces_problems(b.canvas_screenshot(), keys, BLACK, WHITE)
    assert not problems, "\n".join(problems)
