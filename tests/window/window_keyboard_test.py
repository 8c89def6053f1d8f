"""The keypad window by keyboard, under a private Xvfb, typed with xdotool.

No focus shows until the first key that moves it; Tab and Shift-Tab go in
the table's order, the arrows to the nearest face, typed letters to the
next label they start; the focused face shows inverted (filled black, its
label white) at every scale; Enter or Space presses it with the flash and
the dialog of a click on it; Escape ends as a press on no button. Keys
reach the window both when it has the X focus (as a window manager gives
it) and when the focus follows the pointer (no window manager), and from
the moment it is mapped. Each step waits until the screen shows the focus
it moved to before the next key is typed.
"""

import os
import subprocess
import time
from dataclasses import dataclass

import pytest

import window_session as w

w.load_keys()
KEY = w.KEY
pytestmark = pytest.mark.needs(Xvfb="xvfb", xdotool="xdotool", xwininfo="x11-utils")
FOCUS_TIMEOUT = w.READY_TIMEOUT


def interior(key, scale):
    """A device pixel inside the face, clear of its outline and its label."""
    x0, y0, _, _ = key.device_box(scale)
    line = w.outline_width(scale)
    return x0 + line + 1, y0 + line + 1


def inverted(img, key, scale):
    """What is wrong with the face shown inverted, or "": solid black away
    from its label's rows, and the label's ink white inside the face."""
    x0, y0, x1, y1 = key.device_box(scale)
    cy = key.y * scale
    label_rows = w.LABEL_HALF_HEIGHT * scale
    pixels = [(x, y) for x in range(x0, x1 + 1) for y in range(y0, y1 + 1)]
    not_black = [p for p in pixels if abs(p[1] - cy) > label_rows and img[p] != w.BLACK]
    if not_black:
        return f"{key.label}: not black at {not_black[0]} ({img[not_black[0]]})"
    ink = [p for p in pixels if min(img[p]) >= 192]
    if len(ink) < 5 * scale * scale:
        return f"{key.label}: no white label on the black face ({len(ink)} light pixels)"
    mid_x = (min(p[0] for p in ink) + max(p[0] for p in ink)) / 2
    mid_y = (min(p[1] for p in ink) + max(p[1] for p in ink)) / 2
    if abs(mid_x - key.x * scale) > 3 * scale or abs(mid_y - cy) > 3 * scale:
        return f"{key.label}: white label centred at ({mid_x}, {mid_y})"
    return ""


def focus_shown(img, scale):
    """The labels of the faces filled black, and what is wrong on the screen
    (a face filled black but not inverted, red anywhere)."""
    faces = [k for k in w.KEYS if img[interior(k, scale)] == w.BLACK]
    faults = [fault for fault in (inverted(img, k, scale) for k in faces) if fault]
    if any(img[interior(k, scale)] == w.RED for k in w.KEYS):
        faults.append("a face shows red")
    return [k.label for k in faces], faults


def wait_focus(session, label, scale=1):
    """Waits until the screen shows the focus on the face of label, alone
    and inverted, with no red; returns the screenshot."""
    deadline = time.monotonic() + FOCUS_TIMEOUT
    seen = last = None
    while time.monotonic() < deadline:
        session.expect_running()
        img = session.screenshot()
        if img:
            last, seen = img, focus_shown(img, scale)
            if seen == ([label], []):
                return img
        time.sleep(0.02)
    saved = ""
    if last:
        saved = f"focus_on_{''.join(c for c in label if c.isalnum())}_failed.png"
        last.save_png(saved)
    raise AssertionError(f"the focus never showed on {label} alone, inverted (seen {seen}; screenshot {saved})")


def clicked(calculator_scripted, label, stdin):
    """What a click on the button does: the scripted program's run."""
    x, y = KEY[label].centre
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "KEYPAD_KEYS", "KEYPAD_LOG")}
    env["KEYPAD_CLICK"] = f"{x},{y}"
    done = subprocess.run([calculator_scripted], input=stdin, capture_output=True, env=env, timeout=w.EXIT_TIMEOUT)
    return done.returncode, done.stdout, done.stderr


def give_focus(session, how):
    """Lets the keys reach the window: as a window manager does, by giving
    it the X focus, or with no window manager, the focus following the
    pointer, by moving the pointer onto it."""
    if how == "window manager":
        # The pointer off the window, at the screen's far corner, so that
        # keys reach it through the focus alone.
        width, height = map(int, session.screen.split("x")[:2])
        session.xdotool("mousemove", str(width - 5), str(height - 5))
        session.xdotool("windowfocus", "--sync", session.window)
    else:
        session.xdotool("mousemove", "--window", session.window, "5", "5")


@dataclass
class Walk:
    steps: list                  # (the keys typed, as xdotool names them; the label then focused)
    last: str                    # the key that ends the walk
    pressed: str = None          # the button whose dialog then runs; None: none
    stdin: bytes = b"3\n4\n"
    focus: str = "window manager"
    keymap: str = None           # an xmodmap expression for the server's keymap first


WALKS = {
    "tab and enter": Walk([("Tab", "Add(+)"), ("Tab", "Sub(-)")], "Return", "Sub(-)"),
    "tab and enter, the focus following the pointer":
        Walk([("Tab", "Add(+)"), ("Tab", "Sub(-)")], "Return", "Sub(-)", focus="pointer"),
    # KP_Tab is on no key of the server's own keymap: one of its own, so that
    # xdotool need not map a spare key for the moment of the key (which the
    # program may read after xdotool has taken it back).
    "shift-tab and the keypad's enter":
        Walk([("shift+Tab", "nCr"), ("ISO_Left_Tab", "Complex No"), ("KP_Tab", "nCr")], "KP_Enter", "nCr",
             b"5\n2\n", keymap="keycode 202 = KP_Tab"),
    "a key giving ISO_Left_Tab without Shift":
        Walk([("Tab", "Add(+)"), ("200", "nCr")], "Escape", keymap="keycode 200 = ISO_Left_Tab"),
    "arrows and space": Walk([("Tab", "Add(+)"), ("Down", "e^x"), ("Right", "log"), ("Down", "cos"),
                              ("Right", "tan"), ("Right", "nPr")], "space", "nPr", b"5\n2\n"),
    "the keypad's arrows, the focus following the pointer":
        Walk([("KP_Down", "Add(+)"), ("KP_Right", "Sub(-)"), ("KP_Down", "log"), ("KP_Left", "e^x"),
              ("KP_Up", "Add(+)")], "Return", "Add(+)", focus="pointer"),
    "a typed prefix": Walk([("t a n h", "tanh")], "Return", "tanh", b"1\n"),
    "a letter again goes on": Walk([("c", "cos"), ("c", "cosh")], "Return", "cosh", b"1\n"),
    "a typed prefix in capitals": Walk([("Q", "Quad Eqn")], "space", "Quad Eqn", b"1\n-3\n2\n"),
    # Enter, Space and the keypad's Enter before any focus press nothing:
    # once the Tab after them shows, they have been taken.
    "a stray enter presses nothing": Walk([("Return space KP_Enter Tab", "Add(+)")], "Escape"),
    "a stray enter presses nothing, the focus following the pointer":
        Walk([("Return space KP_Enter Tab", "Add(+)")], "Escape", focus="pointer"),
    # Keys the keypad does not know change nothing: once the Tab after them
    # shows, they have been taken.
    "other keys change nothing":
        Walk([("Tab", "Add(+)"), ("F1 ctrl+s alt+s super+s Home End Delete BackSpace Insert Tab", "Sub(-)")],
             "Return", "Sub(-)"),
    "escape after a focus": Walk([("Tab", "Add(+)"), ("Tab", "Sub(-)")], "Escape"),
    "escape at once": Walk([], "Escape"),
}


def needing(walk):
    return [pytest.mark.needs(xmodmap="x11-xserver-utils")] if walk.keymap else []


@pytest.mark.parametrize("walk", [pytest.param(walk, marks=needing(walk), id=name) for name, walk in WALKS.items()])
def test_walk(session, calculator_scripted, walk):
    if walk.keymap:
        done = session.run("xmodmap", "-e", walk.keymap)
        assert done.returncode == 0, f"xmodmap -e {walk.keymap!r} failed: {done.stderr.decode()}"
    session.start(walk.stdin)
    session.wait_ready()
    give_focus(session, walk.focus)
    for keys, label in walk.steps:
        session.xdotool("key", *keys.split())
        wait_focus(session, label)
    session.xdotool("key", walk.last)
    got = session.finish()
    if walk.pressed is None:
        assert got == (0, b"", b""), "ended otherwise than a press on no button"
    else:
        assert got == clicked(calculator_scripted, walk.pressed, walk.stdin), \
            f"not what a click on {walk.pressed} does"


def test_the_flash_of_enter(session, calculator_scripted):
    # Enter presses as a click does: the focused face flashes red, its
    # label back to black; the keys typed during the flash (Escape, Tab, a
    # second Enter, Space), which window_tool types the moment the red frame
    # shows, change nothing, and the one dialog runs.
    key = KEY["Add(+)"]
    x0, y0, x1, y1 = key.box
    session.start(b"3\n4\n")
    session.wait_ready()
    give_focus(session, "window manager")
    session.xdotool("key", "Tab")
    wait_focus(session, "Add(+)")
    with session.frames("when-red", x0 + 2, y0 + 2, "keys", "Escape", "Tab", "Return", "space") as frames:
        session.xdotool("key", "Return")
    img = frames.flash(key)
    assert frames.acted and frames.acted[0] == "during", f"the keys were not typed during the flash ({frames.acted})"
    inside = [(x, y) for x in range(x0, x1 + 1) for y in range(y0, y1 + 1)]
    assert all(img[p] == w.RED for p in inside if abs(p[1] - key.y) > w.LABEL_HALF_HEIGHT), \
        "the face is not solid red away from its label"
    assert any(max(img[p]) < 128 for p in inside), "the label is not black over the red face"
    assert not any(min(img[p]) >= 192 for p in inside), "the label is still white during the flash"
    got = session.finish()
    assert got == clicked(calculator_scripted, "Add(+)", b"3\n4\n")


def test_a_held_arrow_repeats(session, calculator_scripted):
    # Held down, Right repeats as the server repeats it, across the top row
    # to n!, where there is nothing further right and the focus stays.
    session.start(b"5\n")
    session.wait_ready()
    give_focus(session, "window manager")
    session.xdotool("key", "Tab")
    wait_focus(session, "Add(+)")
    session.xdotool("keydown", "Right")
    try:
        wait_focus(session, "n!")
    finally:
        session.xdotool("keyup", "Right")
    session.xdotool("key", "Return")
    assert session.finish() == clicked(calculator_scripted, "n!", b"5\n")


def at_scale(scale):
    """The scale, on a screen 100 pixels wider and higher than its window."""
    width, height = w.window_size(scale)
    return pytest.param(scale, marks=pytest.mark.screen(f"{width + 100}x{height + 100}x24"), id=f"scale {scale}")


@pytest.mark.parametrize("scale", [at_scale(scale) for scale in (1, 1.072, 1.5, 2.25, 4)])
def test_the_focus_at_every_scale(session, scale):
    # The half-height nCr, then Add(+): each shows inverted while it has
    # the focus, and nCr is its old self again once it has lost it.
    session.start(env={"CALCULATOR_SCALE": str(scale)})
    session.wait_ready(scale)
    give_focus(session, "window manager")
    session.xdotool("key", "shift+Tab")
    wait_focus(session, "nCr", scale)
    session.xdotool("key", "Tab")
    img = wait_focus(session, "Add(+)", scale)
    ncr = KEY["nCr"]
    box = ncr.device_box(scale)
    line = w.outline_width(scale)
    edges = [(x, y) for x in range(box[0], box[2] + 1) for y in range(box[1], box[3] + 1)
             if w.on_outline(box, line, x, y)]
    assert all(img[p] == w.BLACK for p in edges), "nCr lost its outline"
    assert img[interior(ncr, scale)] == w.WHITE, "nCr is still filled"
    x0, y0, x1, y1 = box
    label = [img[x, y] for x in range(x0 + line, x1 - line + 1) for y in range(y0 + line, y1 - line + 1)]
    assert any(max(p) < 64 for p in label), "nCr's label is not black again"
    session.xdotool("key", "Escape")
    assert session.finish() == (0, b"", b"")


KEY_AT_MAP_RUNS = 5


def test_a_key_at_the_map(session, calculator_scripted):
    # A key typed the moment the window appears, with the pointer on it and
    # before the window has any focus of its own, is heard, run after run.
    want = clicked(calculator_scripted, "Add(+)", b"3\n4\n")
    for run in range(1, KEY_AT_MAP_RUNS + 1):
        report = session.start_at_map(b"3\n4\n", "key-at-map", "Calculator", "5", "5", "Tab")
        if report is None:
            pytest.skip("window_tool cannot time keys to the map: it was built without XTest")
        session.find_window()
        try:
            wait_focus(session, "Add(+)")
        except AssertionError as e:
            raise AssertionError(f"run {run}: the Tab typed {report.decode().strip()} was lost: {e}")
        session.xdotool("key", "Return")
        assert session.finish() == want, f"run {run}"
