"""Edges of the keypad window under a private Xvfb: a close request during
the flash, and presses on the edge pixels of a face at a fractional scale.
"""

import os
import subprocess
import time
from dataclasses import dataclass

import pytest

import window_test as w

w.load_keys()
KEY = w.KEY
X_TOOLS = pytest.mark.needs(Xvfb="xvfb", xdotool="xdotool", xwininfo="x11-utils")


def clicked(calculator_scripted, label, stdin):
    """What a click on the button does: the scripted program's run."""
    x, y = KEY[label].centre
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "KEYPAD_KEYS", "KEYPAD_LOG")}
    env["KEYPAD_CLICK"] = f"{x},{y}"
    done = subprocess.run([calculator_scripted], input=stdin, capture_output=True, env=env, timeout=10)
    return done.returncode, done.stdout, done.stderr


@X_TOOLS
def test_close_request_during_the_flash(calculator, window_tool, calculator_scripted):
    # The window manager's close request while the pressed face shows red
    # is too late to take back the press: the flash ends and the dialog runs.
    key = KEY["x^n"]
    x0, y0, _, _ = key.box
    with w.Session(calculator, window_tool) as s:
        s.start(b"2\n3\n")
        s.wait_ready()
        s.press(*key.centre)
        deadline = time.monotonic() + 2.0
        red = False
        while not red and time.monotonic() < deadline:
            shot = s.screenshot()
            red = bool(shot) and shot[x0 + 2, y0 + 2] == w.RED
        assert red, "the pressed face never showed red"
        assert s.run(s.tool, "close", s.window).returncode == 0, "could not send the close request"
        got = s.finish()
    assert got == clicked(calculator_scripted, "x^n", b"2\n3\n")


SCALE = 1.072
LOG = KEY["log"]
# log covers keypad pixels 125 to 175 across, which at this scale are
# device pixels ceil(125 * scale) = 134 to ceil(176 * scale) - 1.
LEFT, _, RIGHT, _ = w.scaled_box(LOG, SCALE)


@dataclass
class Press:
    x: int
    y: int
    on_log: bool


PRESSES = {
    "the first device pixel of log": Press(134, 160, True),
    "the last one before it": Press(133, 160, False),
    "the last device pixel of log": Press(RIGHT, 160, True),
    "the first one after it": Press(RIGHT + 1, 160, False),
}


@X_TOOLS
@pytest.mark.parametrize("press", PRESSES.values(), ids=PRESSES.keys())
def test_a_press_at_a_fractional_scale(calculator, window_tool, calculator_scripted, press):
    with w.Session(calculator, window_tool) as s:
        s.start(b"100\n", {"CALCULATOR_SCALE": str(SCALE)})
        s.wait_ready(SCALE)
        s.press(press.x, press.y)
        got = s.finish()
    assert got == (clicked(calculator_scripted, "log", b"100\n") if press.on_log else (0, b"", b""))
