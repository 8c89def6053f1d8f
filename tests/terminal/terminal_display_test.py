"""The calculator in a tmux pane that has a display as well, a private Xvfb
(window_session.Session): without --terminal the keypad opens in the
window and the dialog runs in the terminal; with it, no window opens.
"""

import signal
import time

import pytest

import window_session
from terminal_pane import KEY, READY_TIMEOUT, Pane, expect_status, run_dialog

pytestmark = pytest.mark.needs(tmux="tmux", Xvfb="xvfb", xdotool="xdotool", xwininfo="x11-utils")


def test_window_first_with_a_display(calculator, session):
    # In a terminal with a display, the keypad opens in the window; the
    # dialog runs in the terminal.
    with Pane(calculator, 80, 24, display=session.env["DISPLAY"]) as p:
        deadline = time.monotonic() + READY_TIMEOUT
        while True:
            found = session.run("xdotool", "search", "--onlyvisible", "--name", "^Calculator$")
            if found.returncode == 0 and found.stdout.split():
                session.window = found.stdout.split()[0].decode()
                break
            assert p.running() and time.monotonic() < deadline, "no window named Calculator appeared"
            time.sleep(0.05)
        while (img := session.screenshot()) is None or window_session.keypad_faults(img):
            assert p.running() and time.monotonic() < deadline, "the keypad was not drawn in the window"
        assert p.lines() == [] and p.flags() == p.flags("calc:9"), "the terminal was used for the keypad"
        session.press(*KEY["Add(+)"].centre)
        result = run_dialog(p, ["3", "4"], ["Enter first number", "3", "Enter second number", "4", "Sum is7"])
        expect_status(result, 0)


def test_terminal_option_with_a_display(calculator, session):
    with Pane(calculator, 80, 24, ["--terminal"], display=session.env["DISPLAY"]) as p:
        p.wait_keypad()
        windows = session.run("xdotool", "search", "--name", "^Calculator$").stdout.split()
        assert not windows, f"a window opened as well: {windows}"
        p.keys("C-c")
        expect_status(p.result(), -signal.SIGINT)
