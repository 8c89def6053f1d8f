"""Real-window tests of the calculator under a private Xvfb server.

Each test starts its own Xvfb on a free display (window_session.Session),
runs the calculator on it, looks at the window with xwininfo and window_tool
(screenshots, close requests) and drives it with xdotool as a person would.
"""

import os
import subprocess
import time

import pytest

import window_session
from window_session import (BLACK, LABEL_HALF_HEIGHT, RED, WHITE, expect_one_line, expect_outcome, expect_window,
                            keypad_faults)

window_session.load_keys()
KEY, KEYS, ADD, GAP = window_session.KEY, window_session.KEYS, window_session.ADD, window_session.GAP
X_TOOLS = pytest.mark.needs(Xvfb="xvfb", xdotool="xdotool", xwininfo="x11-utils")


@X_TOOLS
def test_title_and_size(session):
    session.start()
    session.wait_ready()
    expect_window(session, 500, 700)
    session.expect_running()


@X_TOOLS
def test_class_and_icon(session):
    # A dock matches the window to the desktop entry by its class and shows
    # its icon: the keypad, white panel, dark faces and one red face, on a
    # transparent ground.
    session.start()
    session.wait_ready()
    wm_class = session.run("xprop", "-id", session.window, "-notype", "WM_CLASS").stdout.decode().strip()
    assert wm_class == 'WM_CLASS = "calculator", "Calculator"', f"unexpected class: {wm_class}"
    icon = session.run("xprop", "-id", session.window, "-notype", "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON").stdout.decode()
    numbers = icon.split("=", 1)[1].split(",") if icon.startswith("_NET_WM_ICON = ") else []
    assert len(numbers) > 2 and all(n.strip().isdigit() for n in numbers), f"the window has no icon: {icon!r}"
    width, height, *argb = map(int, numbers)
    assert (width, height, len(argb)) == (48, 48, 48 * 48), f"icon of {width}x{height} with {len(argb)} pixels"
    opaque = {(p >> 16 & 255, p >> 8 & 255, p & 255) for p in argb if p >> 24 == 255}
    assert argb[0] >> 24 == 0 and argb[-1] >> 24 == 0, "the icon's corners are not transparent"
    for colour in (WHITE, (0x37, 0x47, 0x4F), (0xE5, 0x39, 0x35)):
        assert colour in opaque, f"no pixel of colour {colour} in the icon"
    session.expect_running()


@X_TOOLS
def test_keypad_drawing(session):
    session.start()
    img = session.wait_ready()
    faults = keypad_faults(img)
    if faults:
        img.save_png("keypad_drawing_failed.png")
    assert not faults, "keypad drawn wrongly (screenshot in keypad_drawing_failed.png):\n" + "\n".join(faults)


@X_TOOLS
def test_add_dialog(session):
    # The dialog starts only once the window is gone from the screen.
    session.start(None)
    session.wait_ready()
    session.press(*ADD)
    session.wait_output(b"Enter first number\n")
    assert session.run("xwininfo", "-id", session.window).returncode != 0, "the window is still there during the dialog"
    session.calc.stdin.write(b"3\n4\n")
    session.calc.stdin.close()
    expect_outcome(session.finish(), 0, b"Enter first number\nEnter second number\nSum is7")


@X_TOOLS
def test_add_dialog_with_the_accuracy_report(session):
    # The report's line on standard error, after the dialog.
    session.start(b"3\n4\n", args=["--accuracy"])
    session.wait_ready()
    session.press(*ADD)
    expect_outcome(session.finish(), 0, b"Enter first number\nEnter second number\nSum is7",
                   b"calculator: Sum: printed 7, true 7, no error; the exact sum of the numbers read, "
                   b"rounded to a double\n")


@X_TOOLS
def test_press_on_no_button(session):
    session.start(b"3\n4\n")
    session.wait_ready()
    session.press(*GAP)
    expect_outcome(session.finish(), 0, b"")


@X_TOOLS
def test_flash_red(session):
    # The half-height "nPr" face: its fill must cover exactly rows 213..237,
    # red for the flash's half second, then the keypad as it was.
    key = KEY["nPr"]
    x0, y0, x1, y1 = key.box
    session.start()
    session.wait_ready()
    with session.frames() as frames:
        session.press(*key.centre)
    img = frames.flash(key)
    inside = [(x, y) for x in range(x0, x1 + 1) for y in range(y0, y1 + 1)]
    assert (all(img[p] == RED for p in inside if abs(p[1] - key.y) > LABEL_HALF_HEIGHT or p[1] in (y0, y1)
              or p[0] in (x0, x1))), "the face is not solid red to its edges"
    assert any(img[p][0] < 128 for p in inside), "the label is not drawn over the red face"
    reds = {(x, y) for y in range(img.height) for x in range(img.width) if img[x, y] == RED}
    assert reds <= set(inside), f"red outside the pressed face, e.g. {sorted(reds - set(inside))[:3]}"
    session.finish()


@X_TOOLS
def test_display_lost(session):
    session.start()
    session.wait_ready()
    session.xvfb.process.terminate()
    status, out, err = session.finish()
    assert status != 0, "the calculator ended with status 0 when its display went away"
    assert out == b"", f"unexpected output {out!r}"
    expect_one_line(err, "the message on standard error")


@X_TOOLS
def test_close_request(session):
    session.start(b"3\n4\n")
    session.wait_ready()
    assert session.run(session.tool, "close", session.window).returncode == 0, "could not send the close request"
    expect_outcome(session.finish(), 0, b"")


@X_TOOLS
def test_close_request_during_the_flash(session):
    # The window manager's close request while the pressed face shows red
    # is too late to take back the press: the flash ends and the dialog runs.
    # window_tool sends it the moment the red frame shows, and checks that
    # it was still shown when the server delivered the request.
    key = KEY["Add(+)"]
    x0, y0, _, _ = key.box
    session.start(b"3\n4\n")
    session.wait_ready()
    with session.frames("when-red", x0 + 2, y0 + 2, "close") as frames:
        session.press(*ADD)
    assert frames.acted is not None, f"the pressed face never showed red ({frames.summary()})"
    assert frames.acted[0] == "during", f"the close request came after frame {frames.acted[1]}, the red one, had gone"
    frames.flash(key)
    expect_outcome(session.finish(), 0, b"Enter first number\nEnter second number\nSum is7")


@X_TOOLS
def test_ignored_input(session):
    session.start(b"3\n4\n")
    session.wait_ready()
    # Over "Add(+)": keys that neither move the focus nor press (Enter and
    # Space before any focus, letters no label starts with), right and
    # middle presses and motion must neither end the wait nor change the
    # keypad. The Tab after them moves the focus to "Add(+)": once that
    # shows, they have all been taken, and the focus must be the first
    # change of all.
    x, y = map(str, ADD)
    key = KEY["Add(+)"]
    x0, y0, _, _ = key.box
    with session.frames() as frames:
        session.xdotool("mousemove", "--window", session.window, x, y)
        session.xdotool("windowfocus", "--sync", session.window)
        session.xdotool("key", "Return", "space", "z", "1")
        session.press(*ADD, button=3)
        session.press(*ADD, button=2)
        session.xdotool("mousemove", "--window", session.window, str(ADD[0] + 10), str(ADD[1] + 10),
                        "mousemove", "--window", session.window, x, y)
        session.xdotool("key", "Tab")
        deadline = time.monotonic() + window_session.READY_TIMEOUT
        while (img := session.screenshot()) is None or img[x0 + 5, y0 + 5] != BLACK:
            assert time.monotonic() < deadline, "the Tab after the ignored input never showed the focus"
            session.expect_running()
        session.press(*ADD)
    first = frames.image(frames.frames()[0])
    assert first[x0 + 5, y0 + 5] == BLACK and RED not in set(zip(*[iter(first.rgb)] * 3)), \
        f"a key or a right or middle press changed the keypad before the Tab's focus ({frames.summary()})"
    frames.flash(key)
    expect_outcome(session.finish(), 0, b"Enter first number\nEnter second number\nSum is7")


def test_no_display(calculator):
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    done = subprocess.run([calculator], env=env, stdin=subprocess.DEVNULL, capture_output=True,
                          timeout=window_session.EXIT_TIMEOUT)
    assert done.returncode == 1, f"status {done.returncode} without a display, expected 1"
    assert done.stdout == b"", f"unexpected output {done.stdout!r}"
    expect_one_line(done.stderr, "the message on standard error")
