"""Real-window tests of the calculator under a private Xvfb server.

Each test starts its own Xvfb on a free display (window_session.Session),
runs the calculator on it, looks at the window with xwininfo and window_tool
(screenshots, close requests) and drives it with xdotool as a person would.
"""

import os
import shutil
import subprocess
import time

import pytest

import window_session
from window_session import (LABEL_HALF_HEIGHT, RED, SCREEN, WHITE, Session, expect_one_line,
                            expect_outcome, expect_window, face_box, keypad_faults, label_ink, scaled_box,
                            window_size)

window_session.load_keys()
KEY, KEYS, ADD, GAP = window_session.KEY, window_session.KEYS, window_session.ADD, window_session.GAP
X_TOOLS = pytest.mark.needs(Xvfb="xvfb", xdotool="xdotool", xwininfo="x11-utils")


@pytest.fixture
def s(request, calculator, window_tool):
    """A session of its own for the test, on the screen its mark asks for."""
    mark = request.node.get_closest_marker("screen")
    with Session(calculator, window_tool, mark.args[0] if mark else SCREEN) as session:
        yield session


@X_TOOLS
def test_title_and_size(s):
    s.start()
    s.wait_ready()
    expect_window(s, 500, 700)
    s.expect_running()


@X_TOOLS
def test_class_and_icon(s):
    # A dock matches the window to the desktop entry by its class and shows
    # its icon: the keypad, white panel, dark faces and one red face, on a
    # transparent ground.
    s.start()
    s.wait_ready()
    wm_class = s.run("xprop", "-id", s.window, "-notype", "WM_CLASS").stdout.decode().strip()
    assert wm_class == 'WM_CLASS = "calculator", "Calculator"', f"unexpected class: {wm_class}"
    icon = s.run("xprop", "-id", s.window, "-notype", "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON").stdout.decode()
    numbers = icon.split("=", 1)[1].split(",") if icon.startswith("_NET_WM_ICON = ") else []
    assert len(numbers) > 2 and all(n.strip().isdigit() for n in numbers), f"the window has no icon: {icon!r}"
    width, height, *argb = map(int, numbers)
    assert (width, height, len(argb)) == (48, 48, 48 * 48), f"icon of {width}x{height} with {len(argb)} pixels"
    opaque = {(p >> 16 & 255, p >> 8 & 255, p & 255) for p in argb if p >> 24 == 255}
    assert argb[0] >> 24 == 0 and argb[-1] >> 24 == 0, "the icon's corners are not transparent"
    for colour in (WHITE, (0x37, 0x47, 0x4F), (0xE5, 0x39, 0x35)):
        assert colour in opaque, f"no pixel of colour {colour} in the icon"
    s.expect_running()


@X_TOOLS
def test_keypad_drawing(s):
    s.start()
    img = s.wait_ready()
    faults = keypad_faults(img)
    if faults:
        img.save_png("keypad_drawing_failed.png")
    assert not faults, "keypad drawn wrongly (screenshot in keypad_drawing_failed.png):\n" + "\n".join(faults)


@X_TOOLS
def test_add_dialog(s):
    # The dialog starts only once the window is gone from the screen.
    s.start(None)
    s.wait_ready()
    s.press(*ADD)
    s.wait_output(b"Enter first number\n")
    assert s.run("xwininfo", "-id", s.window).returncode != 0, "the window is still there during the dialog"
    s.calc.stdin.write(b"3\n4\n")
    s.calc.stdin.close()
    expect_outcome(s.finish(), 0, b"Enter first number\nEnter second number\nSum is7")


@X_TOOLS
def test_press_on_no_button(s):
    s.start(b"3\n4\n")
    s.wait_ready()
    s.press(*GAP)
    expect_outcome(s.finish(), 0, b"")


@X_TOOLS
def test_flash_red(s):
    # The half-height "nPr" face: its fill must cover exactly rows 213..237.
    key = KEY["nPr"]
    x0, y0, x1, y1 = face_box(key)
    s.start()
    s.wait_ready()
    s.press(*key.centre)
    deadline = time.monotonic() + 2.0
    img = None
    while time.monotonic() < deadline:
        shot = s.screenshot()
        if shot and shot[x0 + 2, y0 + 2] == RED:
            img = shot
            break
    assert img is not None, "the pressed face never showed red"
    inside = [(x, y) for x in range(x0, x1 + 1) for y in range(y0, y1 + 1)]
    assert (all(img[p] == RED for p in inside if abs(p[1] - key.y) > LABEL_HALF_HEIGHT or p[1] in (y0, y1)
              or p[0] in (x0, x1))), "the face is not solid red to its edges"
    assert any(img[p][0] < 128 for p in inside), "the label is not drawn over the red face"
    reds = {(x, y) for y in range(img.height) for x in range(img.width) if img[x, y] == RED}
    assert reds <= set(inside), f"red outside the pressed face, e.g. {sorted(reds - set(inside))[:3]}"
    s.finish()


@X_TOOLS
def test_display_lost(s):
    s.start()
    s.wait_ready()
    s.xvfb.process.terminate()
    status, out, err = s.finish(timeout=1.0)
    assert status != 0, "the calculator ended with status 0 when its display went away"
    assert out == b"", f"unexpected output {out!r}"
    expect_one_line(err, "the message on standard error")


@X_TOOLS
def test_close_request(s):
    s.start(b"3\n4\n")
    s.wait_ready()
    assert s.run(s.tool, "close", s.window).returncode == 0, "could not send the close request"
    expect_outcome(s.finish(), 0, b"")


@X_TOOLS
def test_ignored_input(s):
    s.start(b"3\n4\n")
    s.wait_ready()
    # Over "Add(+)": keys (Escape included), right and middle presses and
    # motion must neither end the wait nor flash the button.
    x, y = map(str, ADD)
    s.xdotool("mousemove", "--window", s.window, x, y)
    s.xdotool("windowfocus", "--sync", s.window)
    s.xdotool("key", "Escape", "Return", "space", "q", "1")
    s.press(*ADD, button=3)
    s.press(*ADD, button=2)
    s.xdotool("mousemove", "--window", s.window, str(ADD[0] + 10), str(ADD[1] + 10),
              "mousemove", "--window", s.window, x, y)
    time.sleep(0.7)
    s.expect_running()
    img = s.screenshot()
    x0, y0, _, _ = face_box(KEY["Add(+)"])
    assert img is not None and img[x0 + 5, y0 + 5] == WHITE, "a key or a right or middle press flashed the button"
    s.press(*ADD)
    expect_outcome(s.finish(), 0, b"Enter first number\nEnter second number\nSum is7")


POWER_RUN = b"Enter the value of x\nEnter the value of n\nAnswer is\n8"


def set_resources(s, text):
    """Replaces the X resources on the server (what xrdb -load does at a
    desktop's start)."""
    assert shutil.which("xrdb"), "xrdb not found (Debian package x11-xserver-utils)"
    path = os.path.join(s.tmp.name, "resources")
    with open(path, "w") as f:
        f.write(text)
    done = s.run("xrdb", "-nocpp", "-load", path)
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


def check_scaled_keypad(s, scale, env=None):
    """The keypad at a scale: the window's size and drawing, the labels grown
    by the scale; a press on the scaled centre of "x^n" and one on the last
    device pixel of its face run its dialog, and one on the first pixel past
    the face ends the run."""
    s.start(b"", {"CALCULATOR_SCALE": "1"})
    unscaled = s.wait_ready()
    s.press(0, 0)
    expect_outcome(s.finish(), 0, b"")
    key = KEY["x^n"]
    _, _, x1, y1 = scaled_box(key, scale)
    presses = [((int(key.x * scale), int(key.y * scale)), POWER_RUN),
               ((x1, y1), POWER_RUN),
               ((x1 + 1, y1 + 1), b"")]
    for i, (point, output) in enumerate(presses):
        s.start(b"2\n3\n", env)
        img = s.wait_ready(scale)
        if i == 0:
            expect_window(s, *window_size(scale))
            faults = keypad_faults(img, scale) + growth_faults(unscaled, img, scale)
            if faults:
                img.save_png(f"keypad_at_{scale}_failed.png")
            assert not faults, (
                f"keypad at scale {scale} drawn wrongly"
                  f" (screenshot in keypad_at_{scale}_failed.png):\n" + "\n".join(faults))
        s.press(*point)
        outcome = s.finish()
        assert outcome == (0, output, b""), f"a press at {point} at scale {scale}: got {outcome!r}"


@X_TOOLS
@pytest.mark.screen("1100x1500x24")
def test_scale_from_xft_dpi(s):
    set_resources(s, "Xft.dpi: 192\n")
    check_scaled_keypad(s, 2)


@X_TOOLS
@pytest.mark.screen("1100x1500x24")
def test_scale_from_environment(s):
    check_scaled_keypad(s, 1.5, {"CALCULATOR_SCALE": "1.5"})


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


@X_TOOLS
def test_scale_choice(s):
    for dpi, variable, size in SCALE_CHOICES:
        set_resources(s, "" if dpi is None else f"Xft.dpi: {dpi}\n")
        s.start(env=None if variable is None else {"CALCULATOR_SCALE": variable})
        s.find_window()
        try:
            expect_window(s, *size)
        except AssertionError as e:
            raise AssertionError(f"Xft.dpi {dpi!r}, CALCULATOR_SCALE {variable!r}: {e}")
        # The top left corner is in the margin at every scale.
        s.press(0, 0)
        expect_outcome(s.finish(), 0, b"")


SCALES_REFUSED = ["0", "0.99", "4.01", "5", "abc", "2x", "1,5", " 2", "+2", "-2", "1e0", "nan", "inf"]


@X_TOOLS
def test_scale_refused(s):
    # Refused before the display is opened: the same status and message
    # with a display and without one.
    no_display = {k: v for k, v in s.env.items() if k != "DISPLAY"}
    for value, shown in [(v, v) for v in SCALES_REFUSED] + [("2\x1b[31m", "2?[31m")]:
        for env in (s.env, no_display):
            done = subprocess.run([s.calculator], env=dict(env, CALCULATOR_SCALE=value), stdin=subprocess.DEVNULL,
                                  capture_output=True, timeout=10)
            message = f"calculator: CALCULATOR_SCALE must be a number from 1 to 4 (got '{shown}')\n".encode()
            assert (done.returncode, done.stdout, done.stderr) == (2, b"", message), (
                f"CALCULATOR_SCALE={value!r}{'' if 'DISPLAY' in env else ' without a display'}: status"
                  f" {done.returncode}, stdout {done.stdout!r}, stderr {done.stderr!r}")


def test_no_display(calculator):
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    done = subprocess.run([calculator], env=env, stdin=subprocess.DEVNULL, capture_output=True, timeout=10)
    assert done.returncode == 1, f"status {done.returncode} without a display, expected 1"
    assert done.stdout == b"", f"unexpected output {done.stdout!r}"
    expect_one_line(done.stderr, "the message on standard error")
