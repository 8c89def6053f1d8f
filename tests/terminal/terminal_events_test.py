"""The keypad in a terminal through what happens to the terminal while it
waits, in a pane of a private tmux server (terminal_pane.Pane): signals,
Ctrl-Z and fg, resizes before and during the flash, a terminal too small to
show it and terminals with no mouse.
"""

import os
import re
import signal
import time
from typing import NamedTuple, Optional

import pytest

from terminal_pane import (KEY, READY_TIMEOUT, Grid, Pane, cells_where, expect_status, is_face, press_cell, run_dialog,
                           screen_text)

pytestmark = pytest.mark.needs(tmux="tmux")


# Signals during the wait: the terminal restored, then the signal's own end
# (a shell shows 128 + its number: 130 for Ctrl-C).
class Signal(NamedTuple):
    key: Optional[str]      # the key that sends it, or None to send it with kill
    sig: int


SIGNALS = {
    "ctrl_c": Signal("C-c", signal.SIGINT),
    "sigterm": Signal(None, signal.SIGTERM),
    "sighup": Signal(None, signal.SIGHUP),
}


@pytest.mark.parametrize("case", SIGNALS.values(), ids=SIGNALS.keys())
def test_signal(calculator, case):
    with Pane(calculator, 80, 24, ["--terminal"]) as p:
        p.wait_keypad()
        if case.key:
            p.keys(case.key)
        else:
            os.kill(p.pid(), case.sig)
        result = p.result()
        expect_status(result, -case.sig)
        assert p.lines() == [], f"the screen is not the one from before: {p.lines()}"
        p.expect_restored(result)


# A terminal that cannot place the cursor, or no display: one line on
# standard error, status 1, nothing drawn.
class NoMouse(NamedTuple):
    term: str
    args: list
    message: str


NO_MOUSE = {
    "no_mouse_dumb": NoMouse("dumb", ["--terminal"], "calculator: cannot show the keypad in the terminal: "
                             "the terminal type 'dumb' cannot move the cursor\n"),
    # Named as any value in a message is: the bytes that are no printable
    # ASCII written out, never sent to the terminal.
    "unknown_with_control_bytes": NoMouse("\x1b[2Jvt\x07", ["--terminal"],
                                          "calculator: cannot show the keypad in the terminal: "
                                          "the terminal type '\\x1b[2Jvt\\x07' is not known\n"),
    "window_only_no_display": NoMouse("tmux-256color", ["--window"], "calculator: cannot open the display\n"),
}


@pytest.mark.parametrize("case", NO_MOUSE.values(), ids=NO_MOUSE.keys())
def test_no_mouse(calculator, case):
    with Pane(calculator, 80, 24, case.args, term=case.term) as p:
        result = p.result()
        expect_status(result, 1, case.message)
        assert p.lines() == [], f"something was drawn: {p.lines()}"
        p.expect_restored(result)


def test_resize_while_waiting(calculator):
    # Every resize redraws at the new size; too small a terminal says what
    # size it needs, and that size shows the keypad.
    with Pane(calculator, 80, 24, ["--terminal"]) as p:
        p.wait_keypad()
        p.resize(100, 40)
        p.wait_keypad()
        p.resize(30, 12)
        needed = re.compile(r"at least (\d+) by (\d+) to show the keypad \(it is 30 by 12\)")
        screen = p.wait_for("the size needed", lambda s: needed.search(" ".join(screen_text(s).split())))
        m = needed.search(" ".join(screen_text(screen).split()))
        cols, rows = int(m.group(1)), int(m.group(2))
        assert cols > 30 or rows > 12, f"the size needed, {cols} by {rows}, fits in 30 by 12"
        p.resize(cols, rows)
        grid = p.wait_keypad(full=False)
        col, row = press_cell(grid, KEY["Div(/)"], "centre")
        p.click(col, row)
        result = run_dialog(p, ["1", "4"], ["Enter first number", "1", "Enter second number", "4", " is0.25"])
        expect_status(result, 0)
        p.expect_restored(result)


def test_too_small_at_start(calculator):
    with Pane(calculator, 39, 20, ["--terminal"]) as p:
        p.wait_for("the size needed",
                   lambda s: "to show the keypad (it is 39 by 20)." in " ".join(screen_text(s).split()))
        assert not cells_where(p.screen(), is_face), "faces drawn on too small a terminal"
        p.resize(80, 24)
        p.wait_keypad()
        p.keys("C-c")
        expect_status(p.result(), -signal.SIGINT)


def test_keys_press_nothing_while_too_small(calculator):
    # While only the size needed shows, the keys that move the focus and
    # press move no hidden focus and press nothing; Escape still leaves, as
    # the message says (Ctrl-C and Ctrl-Z are signals, as ever).
    with Pane(calculator, 60, 20, ["--terminal"], term="xterm-256color") as p:
        message = "to show the keypad (it is 60 by 20). Escape leaves; calculator --line lists the buttons instead."
        p.wait_for("the size needed, Escape and --line", lambda s: message in " ".join(screen_text(s).split()))
        p.keys("Tab", "Down")
        p.type("x^")
        p.keys("Enter", "Escape")
        result = p.result()
        expect_status(result, 0)
        assert p.lines() == [], f"output after keys on too small a terminal: {p.lines()}"
        p.expect_restored(result)


# Runs of the resize during the flash before giving up: a run in which the
# flash ended before the program heard of the resize shows nothing either way.
RESIZE_RUNS = 5


def test_resize_during_flash(calculator):
    # A resize while the face shows red redraws it red at the new size. The
    # resize comes as soon as the red shows; where the keypad's screen was
    # left before any red at the new size, the resize came too late for that
    # run, and it is run again.
    key = KEY["Matrix"]
    for _ in range(RESIZE_RUNS):
        with Pane(calculator, 80, 24, ["--terminal"]) as p:
            grid = p.wait_keypad()
            p.click(*press_cell(grid, key, "centre"))
            p.wait_flash("the red flash", grid.face(key))
            p.resize(100, 40)
            redrawn = p.wait_flash("the flash at the new size", Grid(100, 40).face(key), or_left=True)
            result = run_dialog(p, ["4"], ["Give choice 1.Addition 2.Subtraction 3.Multiplication", "4"])
            expect_status(result, 0)
            p.expect_restored(result)
            if redrawn:
                return
    pytest.fail(f"in {RESIZE_RUNS} runs a resize during the flash never showed the face red at the new size")


def test_ctrl_z_and_fg(calculator):
    # Stopped: the shell's terminal back, mouse off. Continued: the keypad
    # redrawn and the mouse on again.
    with Pane(calculator, 80, 24, shell=True) as p:
        p.wait_text("$")
        p.type(p.command() + "\n")
        p.wait_keypad()
        p.keys("C-z")
        p.wait_text("Stopped")
        fresh = p.flags("calc:9")
        deadline = time.monotonic() + READY_TIMEOUT
        while p.flags() != fresh:
            assert time.monotonic() < deadline, f"stopped, the terminal modes are {p.flags()}, not {fresh}"
            time.sleep(0.02)
        p.type("fg\n")
        grid = p.wait_keypad()
        assert p.flags()["mouse_any_flag"] == "1", "the mouse is not reported again after fg"
        p.click(*press_cell(grid, KEY["Sub(-)"], "centre"))
        p.wait_text("Enter first number")
        for reply in ("5", "3"):
            p.type(reply + "\n")
        result = p.result()
        expect_status(result, 0)
        assert "Difference is2" in "\n".join(p.lines()), f"no result: {p.lines()}"
