"""The window at a scale, under a private Xvfb (window_session.Session):
from Xft.dpi set with xrdb and from CALCULATOR_SCALE, the window's size, its
drawing and presses at the scale, and the values of either that are refused.
"""

import os
import shutil
import subprocess

import pytest

import window_session
from window_session import expect_outcome, expect_window, keypad_faults, label_ink, window_size

window_session.load_keys()
KEY, KEYS = window_session.KEY, window_session.KEYS
pytestmark = pytest.mark.needs(Xvfb="xvfb", xdotool="xdotool", xwininfo="x11-utils")


POWER_RUN = b"Enter the value of x\nEnter the value of n\nAnswer is\n8"


def set_resources(session, text):
    """Replaces the X resources on the server (what xrdb -load does at a
    desktop's start)."""
    assert shutil.which("xrdb"), "xrdb not found (Debian package x11-xserver-utils)"
    path = os.path.join(session.tmp.name, "resources")
    with open(path, "w") as f:
        f.write(text)
    done = session.run("xrdb", "-nocpp", "-load", path)
    assert done.returncode == 0, f"xrdb failed: {done.stderr.decode()}"


def growth_faults(unscaled, img, scale):
    """Labels that did not grow by the scale, from a screenshot at scale 1
    to one at the scale."""
    faults = []
    for key in KEYS:
        (a0, b0, a1, b1), (c0, d0, c1, d1) = label_ink(unscaled, key, 1), label_ink(img, key, scale)
        wider, higher = (c1 - c0 + 1) / (a1 - a0 + 1), (d1 - d0 + 1) / (b1 - b0 + 1)
        if abs(wider - scale) > 0.25 * scale or abs(higher - scale) > 0.25 * scale:
            faults.append(f"{key.label}: label {wider:.2f} times as wide and {higher:.2f} times as high")
    return faults


def check_scaled_keypad(session, scale, env=None):
    """The keypad at a scale: the window's size and drawing, the labels grown
    by the scale; a press on the scaled centre of "x^n" and one on the last
    device pixel of its face run its dialog, and one on the first pixel past
    the face ends the run."""
    session.start(b"", {"CALCULATOR_SCALE": "1"})
    unscaled = session.wait_ready()
    session.press(0, 0)
    expect_outcome(session.finish(), 0, b"")
    key = KEY["x^n"]
    _, _, x1, y1 = key.device_box(scale)
    presses = [((int(key.x * scale), int(key.y * scale)), POWER_RUN),
               ((x1, y1), POWER_RUN),
               ((x1 + 1, y1 + 1), b"")]
    for i, (point, output) in enumerate(presses):
        session.start(b"2\n3\n", env)
        img = session.wait_ready(scale)
        if i == 0:
            expect_window(session, *window_size(scale))
            faults = keypad_faults(img, scale) + growth_faults(unscaled, img, scale)
            if faults:
                img.save_png(f"keypad_at_{scale}_failed.png")
            assert not faults, (
                f"keypad at scale {scale} drawn wrongly"
                  f" (screenshot in keypad_at_{scale}_failed.png):\n" + "\n".join(faults))
        session.press(*point)
        outcome = session.finish()
        assert outcome == (0, output, b""), f"a press at {point} at scale {scale}: got {outcome!r}"


@pytest.mark.screen("1100x1500x24")
def test_scale_from_xft_dpi(session):
    set_resources(session, "Xft.dpi: 192\n")
    check_scaled_keypad(session, 2)


@pytest.mark.screen("1100x1500x24")
def test_scale_from_environment(session):
    check_scaled_keypad(session, 1.5, {"CALCULATOR_SCALE": "1.5"})


# log covers keypad pixels 125 to 175 across, which at 1.072 are device
# pixels ceil(125 * 1.072) = 134 to ceil(176 * 1.072) - 1 = 188: 134 / 1.072
# falls just below 125, yet pixel 134 is log's.
LOG_RUN = b"Enter the value of x\nlog of x\n2"
FRACTIONAL_PRESSES = {
    "the first device pixel of log": ((134, 160), LOG_RUN),
    "the last one before it": ((133, 160), b""),
    "the last device pixel of log": ((188, 160), LOG_RUN),
    "the first one after it": ((189, 160), b""),
}


@pytest.mark.parametrize("point, output", FRACTIONAL_PRESSES.values(), ids=FRACTIONAL_PRESSES.keys())
def test_a_press_at_a_fractional_scale(session, point, output):
    session.start(b"100\n", {"CALCULATOR_SCALE": "1.072"})
    session.wait_ready(1.072)
    session.press(*point)
    expect_outcome(session.finish(), 0, output)


# (Xft.dpi or None, CALCULATOR_SCALE or None, the window's size)
SCALE_CHOICES = [
    (None, None, (500, 700)),
    ("96", None, (500, 700)),
    ("144", None, (750, 1050)),
    ("120", None, (625, 875)),
    ("108", None, (625, 875)),     # 1.125, rounded to a quarter upwards
    ("100", None, (500, 700)),     # 1.04, rounded to 1
    ("72", None, (500, 700)),      # never below 1
    ("960", None, (2000, 2800)),   # never beyond 4
    ("192.0 ", None, (1000, 1400)),
    ("high", None, (500, 700)),    # not a number: no scale
    ("-192", None, (500, 700)),
    ("192", "1.5", (750, 1050)),   # the variable comes first
    ("192", "", (1000, 1400)),     # an empty variable counts as unset
    (None, "1", (500, 700)),
    (None, "4", (2000, 2800)),
    (None, "1.25", (625, 875)),
    (None, "2.0", (1000, 1400)),
]


def test_scale_choice(session):
    for dpi, variable, size in SCALE_CHOICES:
        set_resources(session, "" if dpi is None else f"Xft.dpi: {dpi}\n")
        session.start(env=None if variable is None else {"CALCULATOR_SCALE": variable})
        session.find_window()
        try:
            expect_window(session, *size)
        except AssertionError as e:
            raise AssertionError(f"Xft.dpi {dpi!r}, CALCULATOR_SCALE {variable!r}: {e}")
        # The top left corner is in the margin at every scale.
        session.press(0, 0)
        expect_outcome(session.finish(), 0, b"")


SCALES_REFUSED = ["0", "0.99", "4.01", "5", "abc", "2x", "1,5", " 2", "+2", "-2", "1e0", "nan", "inf"]


def test_scale_refused(session):
    # Refused before the display is opened: the same status and message
    # with a display and with one that cannot be opened. (Without DISPLAY
    # the window is not tried, and its scale does not matter.)
    unreachable = dict(session.env, DISPLAY=":9999")
    for value, shown in [(v, v) for v in SCALES_REFUSED] + [("2\x1b[31m", "2?[31m")]:
        for env in (session.env, unreachable):
            done = subprocess.run([session.calculator], env=dict(env, CALCULATOR_SCALE=value), stdin=subprocess.DEVNULL,
                                  capture_output=True, timeout=window_session.EXIT_TIMEOUT)
            message = f"calculator: CALCULATOR_SCALE must be a number from 1 to 4 (got '{shown}')\n".encode()
            assert (done.returncode, done.stdout, done.stderr) == (2, b"", message), (
                f"CALCULATOR_SCALE={value!r} on DISPLAY={env['DISPLAY']}: status"
                  f" {done.returncode}, stdout {done.stdout!r}, stderr {done.stderr!r}")
