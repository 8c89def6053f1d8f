#!/usr/bin/env python3
"""Tests of the keypad drawn in a terminal, used as a person would use it.

usage: terminal_test.py CALCULATOR TEST [WINDOW_TOOL]
       terminal_test.py --list      the tests, for CTest

Most tests run the calculator, without a display, in a pane of a private
tmux server of a fixed size: they wait until the screen shows the keypad,
send the mouse reports a terminal sends (X10 or SGR, as the terminal type's
description says) and keys, and read the screen back with its colours. The
program runs under run_watched.py, which notes its exit status and the
terminal's settings before and after. One test runs the program in a real
xterm under Xvfb and clicks on a face with xdotool (it needs WINDOW_TOOL, the
screenshot helper of the window tests); one hangs up a pseudo-terminal under
it.

A test that cannot run here (no tmux, no xterm) prints "skipped: what, why"
and ends with status 77.
"""

import fcntl
import json
import os
import pty
import re
import select
import shlex
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
from typing import NamedTuple

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, os.path.join(HERE, "..", "window"))
import keypad  # noqa: E402
import window_test  # noqa: E402
from window_test import Failure, Skipped, check  # noqa: E402
from xvfb import die_with_parent  # noqa: E402

RUN_WATCHED = os.path.join(HERE, "run_watched.py")
CANVAS = (500, 700)            # the keypad's own units, which the cells map back to
READY_TIMEOUT = EXIT_TIMEOUT = 10.0
SKIPPED = 77
# tmux's flags of a pane's terminal modes, compared with those of a pane that
# never ran the calculator.
FLAGS = ["alternate_on", "cursor_flag", "insert_flag", "keypad_cursor_flag", "keypad_flag", "mouse_all_flag",
         "mouse_any_flag", "mouse_button_flag", "mouse_sgr_flag", "mouse_standard_flag", "mouse_utf8_flag",
         "origin_flag", "wrap_flag"]
BRIGHT_RED, RED = 9, 1

KEYS = KEY = None


def need(program, package):
    if not shutil.which(program):
        raise Skipped(f"{program} is not installed (Debian package {package})")


# --- The keypad on a grid of cells -------------------------------------------

class Grid(NamedTuple):
    """The cells the keypad takes: cols by rows, its first cell at (left, top)."""
    cols: int
    rows: int
    left: int = 0
    top: int = 0

    def unit(self, i, n, size):
        # The canvas unit under the centre of cell i of n.
        return (2 * i + 1) * size // (2 * n)

    def point(self, col, row):
        """The canvas point a press on the screen cell stands for."""
        return (self.unit(col - self.left, self.cols, CANVAS[0]), self.unit(row - self.top, self.rows, CANVAS[1]))

    def face(self, key):
        """The screen cells whose points lie on the key's face, edges included."""
        cols = [c for c in range(self.cols)
                if key.x - key.width / 2 <= self.unit(c, self.cols, CANVAS[0]) <= key.x + key.width / 2]
        rows = [r for r in range(self.rows)
                if key.y - key.height / 2 <= self.unit(r, self.rows, CANVAS[1]) <= key.y + key.height / 2]
        return {(self.left + c, self.top + r) for c in cols for r in rows}


def span(cells):
    cols = [c for c, _ in cells]
    rows = [r for _, r in cells]
    return min(cols), max(cols), min(rows), max(rows)


def label_lines(key, face):
    """The label as the keypad shows it: split at its blank when wider than
    the face."""
    c0, c1, _, _ = span(face)
    if len(key.label) <= c1 - c0 + 1 or " " not in key.label:
        return [key.label]
    return key.label.split(" ")


# --- The screen as tmux shows it ---------------------------------------------

class Cell(NamedTuple):
    ch: str
    reverse: bool
    fg: object
    bg: object


SGR = re.compile(r"\x1b\[([0-9;:]*)m|\x1b\[[0-9;?]*[A-Za-z]|\x1b[()][0-9A-B]|(.)", re.S)


def parse_screen(text, cols, rows):
    """capture-pane -p -e output as rows of cells."""
    state = {"reverse": False, "fg": None, "bg": None}

    def apply(params):
        ps = [int(p) if p else 0 for p in re.split("[;:]", params)] if params else [0]
        i = 0
        while i < len(ps):
            p = ps[i]
            if p == 0:
                state.update(reverse=False, fg=None, bg=None)
            elif p == 7:
                state["reverse"] = True
            elif p == 27:
                state["reverse"] = False
            elif 30 <= p <= 37 or 90 <= p <= 97:
                state["fg"] = p - 30 if p < 90 else p - 82
            elif 40 <= p <= 47 or 100 <= p <= 107:
                state["bg"] = p - 40 if p < 100 else p - 92
            elif p == 39:
                state["fg"] = None
            elif p == 49:
                state["bg"] = None
            elif p in (38, 48) and i + 2 < len(ps) and ps[i + 1] == 5:
                state["fg" if p == 38 else "bg"] = ps[i + 2]
                i += 2
            elif p in (38, 48) and i + 4 < len(ps) and ps[i + 1] == 2:
                state["fg" if p == 38 else "bg"] = tuple(ps[i + 2:i + 5])
                i += 4
            i += 1

    screen = []
    for line in (text.split("\n") + [""] * rows)[:rows]:
        row = []
        for m in SGR.finditer(line):
            if m.group(1) is not None:
                apply(m.group(1))
            elif m.group(2) is not None:
                row.append(Cell(m.group(2), state["reverse"], state["fg"], state["bg"]))
        row = row[:cols] + [Cell(" ", False, None, None)] * (cols - len(row))
        screen.append(row)
    return screen


def screen_text(screen):
    return "\n".join("".join(c.ch for c in row) for row in screen)


def cells_where(screen, test):
    return {(c, r) for r, row in enumerate(screen) for c, cell in enumerate(row) if test(cell)}


def is_face(cell):
    return cell.reverse


def keypad_faults(screen, grid):
    """Everything wrong with the waiting keypad on the screen, drawn on grid:
    the faces in reverse video on exactly their cells, each label centred on
    its face."""
    faults = []
    faces = {key.label: grid.face(key) for key in KEYS}
    painted = cells_where(screen, is_face)
    expected = set().union(*faces.values())
    if painted != expected:
        extra, missing = sorted(painted - expected), sorted(expected - painted)
        faults.append(f"faces painted on {len(extra)} cells off the faces (first {extra[:3]}) "
                      f"and missing from {len(missing)} (first {missing[:3]})")
    for key in KEYS:
        face = faces[key.label]
        if not face:
            faults.append(f"{key.label}: no cell")
            continue
        c0, c1, r0, r1 = span(face)
        middle = (c0 + c1 + 1) / 2
        for line in label_lines(key, face):
            found = False
            for r in range(max(0, r0 - 1), min(len(screen), r1 + 2)):
                text = "".join(c.ch for c in screen[r])
                for m in re.finditer(re.escape(line), text):
                    found = found or abs(m.start() + len(line) / 2 - middle) <= 1
            if not found:
                faults.append(f"{key.label}: {line!r} not centred on its face ({c0}..{c1} x {r0}..{r1})")
    return faults


def find_grid(screen, cols, rows):
    """The grid that the painted faces fit exactly: the whole terminal, or
    one a few cells smaller and centred, or None."""
    painted = cells_where(screen, is_face)
    for gc in range(cols, max(0, cols - 4), -1):
        for gr in range(rows, max(0, rows - 4), -1):
            grid = Grid(gc, gr, (cols - gc) // 2, (rows - gr) // 2)
            if painted == set().union(*(grid.face(k) for k in KEYS)):
                return grid
    return None


def mouse_protocol(term, env=None):
    """How the terminal type's description says mouse reports come: "sgr"
    (ESC [ <) or "x10" (ESC [ M)."""
    kmous = subprocess.run(["tput", "-T", term, "kmous"], capture_output=True, env=env).stdout
    check(kmous in (b"\x1b[<", b"\x1b[M"), f"{term}: unexpected kmous {kmous!r}")
    return "sgr" if kmous == b"\x1b[<" else "x10"


# --- A tmux pane with the calculator in it ------------------------------------

class Pane:
    """A private tmux server whose one pane, cols by rows, runs the
    calculator (without a display, unless one is given) under
    run_watched.py, or an interactive bash when shell is true. A second window keeps the flags of a pane that
    never ran it."""

    def __init__(self, calculator, cols, rows, args=(), term="tmux-256color", shell=False, terminfo=None,
                 display=None):
        self.calculator, self.cols, self.rows = calculator, cols, rows
        self.args, self.term, self.shell = list(args), term, shell
        self.terminfo = {"TERMINFO": terminfo} if terminfo else {}
        self.display = ["DISPLAY=" + display] if display else ["-u", "DISPLAY"]

    def __enter__(self):
        need("tmux", "tmux")
        self.tmp = tempfile.TemporaryDirectory()
        self.socket = os.path.join(self.tmp.name, "tmux")
        self.result_path = os.path.join(self.tmp.name, "result")
        config = os.path.join(self.tmp.name, "tmux.conf")
        with open(config, "w") as f:
            f.write("set -g remain-on-exit on\nset -g status off\n")
        self.config = config
        try:
            command = self.command()
            if self.shell:
                command = "env -u DISPLAY PS1='$ ' bash --norc --noprofile -i"
            self.tmux("new-session", "-d", "-x", str(self.cols), "-y", str(self.rows), "-s", "calc", command)
            self.tmux("new-window", "-d", "-t", "calc:9", "sleep 1000")
            self.expect_size(self.cols, self.rows)
        except BaseException:
            self.__exit__()
            raise
        return self

    def command(self):
        program = ["env", *self.display, f"TERM={self.term}", *(f"{k}={v}" for k, v in self.terminfo.items()),
                   sys.executable, RUN_WATCHED, self.result_path, self.calculator, *self.args]
        return shlex.join(program)

    def __exit__(self, *exc):
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], capture_output=True)
        self.tmp.cleanup()
        return False

    def tmux(self, *args):
        done = subprocess.run(["tmux", "-S", self.socket, "-f", self.config, *args], capture_output=True,
                              text=True, timeout=10)
        check(done.returncode == 0, f"tmux {' '.join(args)}: {done.stderr.strip()}")
        return done.stdout

    def expect_size(self, cols, rows):
        size = self.tmux("display-message", "-p", "-t", "calc:0", "#{window_width}x#{window_height}").strip()
        check(size == f"{cols}x{rows}", f"the pane is {size}, expected {cols}x{rows}")

    def resize(self, cols, rows):
        self.tmux("resize-window", "-t", "calc:0", "-x", str(cols), "-y", str(rows))
        self.expect_size(cols, rows)
        self.cols, self.rows = cols, rows

    def screen(self):
        return parse_screen(self.tmux("capture-pane", "-p", "-e", "-N", "-t", "calc:0"), self.cols, self.rows)

    def lines(self):
        """The screen's text, without trailing blanks and blank lines."""
        lines = [line.rstrip() for line in self.tmux("capture-pane", "-p", "-t", "calc:0").split("\n")]
        while lines and not lines[-1]:
            lines.pop()
        return lines

    def flags(self, window="calc:0"):
        values = self.tmux("display-message", "-p", "-t", window, " ".join("#{%s}" % f for f in FLAGS)).split()
        return dict(zip(FLAGS, values))

    def running(self):
        return not os.path.exists(self.result_path)

    def result(self, timeout=EXIT_TIMEOUT):
        deadline = time.monotonic() + timeout
        while self.running():
            check(time.monotonic() < deadline, f"the calculator was still running after {timeout} s:\n"
                  + "\n".join(self.lines()))
            time.sleep(0.02)
        with open(self.result_path) as f:
            return json.load(f)

    def pid(self):
        deadline = time.monotonic() + READY_TIMEOUT
        while not os.path.exists(self.result_path + ".pid"):
            check(time.monotonic() < deadline, "the calculator did not start")
            time.sleep(0.02)
        with open(self.result_path + ".pid") as f:
            return int(f.read())

    def wait_for(self, what, test, timeout=READY_TIMEOUT):
        """Polls the screen until test(screen) is true; returns the screen."""
        deadline = time.monotonic() + timeout
        while True:
            screen = self.screen()
            if test(screen):
                return screen
            if time.monotonic() > deadline:
                raise Failure(f"the screen never showed {what}:\n{screen_text(screen)}")
            if not self.shell and not self.running():
                raise Failure(f"the calculator ended while waiting for {what}: {self.result()}\n"
                              + screen_text(screen))
            time.sleep(0.02)

    def wait_keypad(self, full=True):
        """Waits until the keypad is drawn; returns its grid. full: on the
        whole terminal."""
        found = {}

        def drawn(screen):
            grid = Grid(self.cols, self.rows) if full else find_grid(screen, self.cols, self.rows)
            found["faults"] = keypad_faults(screen, grid) if grid else ["no grid fits the painted faces"]
            found["grid"] = grid
            return not found["faults"]

        try:
            self.wait_for("the keypad", drawn)
        except Failure as e:
            raise Failure(f"{e}\n" + "\n".join(found.get("faults", [])))
        return found["grid"]

    def wait_text(self, text):
        deadline = time.monotonic() + EXIT_TIMEOUT
        while text not in "\n".join(self.lines()):
            check(time.monotonic() < deadline, f"the screen never showed {text!r}:\n" + "\n".join(self.lines()))
            time.sleep(0.02)

    def type(self, text):
        self.tmux("send-keys", "-t", "calc:0", "-l", text)

    def keys(self, *names):
        self.tmux("send-keys", "-t", "calc:0", *names)

    def protocol(self):
        return mouse_protocol(self.term, dict(os.environ, **self.terminfo))

    def report(self, col, row, button=0, release=False):
        """A mouse report, in the terminal type's own format: SGR
        (ESC [ < button ; column ; row M, or m for a release) or X10 (ESC [ M
        and three bytes: 32 + button, or 35 for a release, 33 + column and
        33 + row)."""
        if self.protocol() == "sgr":
            return f"\x1b[<{button};{col + 1};{row + 1}{'m' if release else 'M'}".encode()
        return bytes([0x1b, 0x5b, 0x4d, 32 + (3 if release else button), 33 + col, 33 + row])

    def send(self, data):
        """Bytes into the pane, as the terminal would write them."""
        self.tmux("send-keys", "-t", "calc:0", "-H", *(f"{b:02x}" for b in data))

    def mouse(self, col, row, button=0, release=False):
        self.send(self.report(col, row, button, release))

    def click(self, col, row):
        """A press and its release in one write, as a quick click arrives."""
        self.send(self.report(col, row) + self.report(col, row, release=True))

    def expect_restored(self, result):
        """The terminal as it was: stty's settings, tmux's mode flags."""
        check(result["stty_before"] == result["stty_after"],
              f"stty settings changed: {result['stty_before']} -> {result['stty_after']}")
        flags, fresh = self.flags(), self.flags("calc:9")
        check(flags == fresh, "terminal modes left changed: "
              + ", ".join(f"{f} {flags[f]} (not {fresh[f]})" for f in FLAGS if flags[f] != fresh[f]))


def expect_status(result, status, stderr=""):
    check(result["status"] == status and result["stderr"] == stderr,
          f"expected status {status} and standard error {stderr!r}, got {result['status']} and "
          f"{result['stderr']!r}")


def flash_test(colours):
    if colours == "reverse":
        return lambda cell: cell.reverse
    return lambda cell: cell.bg == colours


# --- Tests ---------------------------------------------------------------------

# The keypad as it waits: terminal size, type, and whether it takes the
# whole terminal (at 25 rows the half-height faces would fall between two
# rows' points; the keypad takes 24).
DRAWINGS = {
    "drawn_80x24_x10": (80, 24, "tmux-256color", True),
    "drawn_100x40_sgr": (100, 40, "xterm-256color", True),
    "drawn_70x24": (70, 24, "tmux-256color", True),
    "drawn_80x25": (80, 25, "tmux-256color", False),
}


def drawing_test(calculator, cols, rows, term, full):
    with Pane(calculator, cols, rows, term=term) as p:
        p.wait_keypad(full)
        check(p.running(), "the calculator ended without a press")


# A press on a painted cell of a face (its centre, or a corner cell of its
# run) runs that button, whatever the terminal size and report format; the
# release comes apart, with the press (a click) or never. The flash is the
# face's cells in bright red; then the normal screen shows the dialog.
PRESSES = {
    "press_x_to_n_x10": (80, 24, "tmux-256color", ["--terminal"], "x^n", "centre", "apart", ["2", "3"],
                         ["Enter the value of x", "2", "Enter the value of n", "3", "Answer is", "8"]),
    "press_npr_corner_sgr": (100, 40, "xterm-256color", ["--terminal"], "nPr", "last", "click", ["5", "2"],
                             ["Enter the value of n", "5", "Enter the value of x", "2", "Answer is", "20"]),
    "press_ncr_corner_70x24": (70, 24, "tmux-256color", ["--terminal"], "nCr", "first", "never", ["5", "2"],
                               ["Enter the value of n", "5", "Enter the value of r", "2", "Answer is", "10"]),
    # At 70 by 42 some cells' points lie on the very edges of faces: on the
    # left edge of "Sub(-)", the right edge of "Div(/)", the top and bottom
    # edges of "Add(+)". Such a press counts, as in the window.
    "press_on_the_left_edge": (70, 42, "tmux-256color", ["--terminal"], "Sub(-)", "left", "apart", ["1", "8"],
                               ["Enter first number", "1", "Enter second number", "8", "Difference is-7"]),
    "press_on_the_right_edge": (70, 42, "tmux-256color", ["--terminal"], "Div(/)", "right", "apart", ["1", "8"],
                                ["Enter first number", "1", "Enter second number", "8", " is0.125"]),
    "press_on_the_top_edge": (70, 42, "xterm-256color", ["--terminal"], "Add(+)", "top", "apart", ["1", "8"],
                              ["Enter first number", "1", "Enter second number", "8", "Sum is9"]),
    "press_on_the_bottom_edge": (70, 42, "xterm-256color", ["--terminal"], "Add(+)", "bottom", "apart", ["1", "8"],
                                 ["Enter first number", "1", "Enter second number", "8", "Sum is9"]),
    # No option and no display: the keypad comes to the terminal, with no
    # word about the display.
    "press_without_display": (80, 24, "xterm-256color", [], "Add(+)", "last", "apart", ["3", "4"],
                              ["Enter first number", "3", "Enter second number", "4", "Sum is7"]),
}


def inside_by(grid, key, cell, side=None):
    """How far the cell's point lies inside the face (0 on an edge,
    negative outside), in canvas units: from the nearest edge, or from the
    side named."""
    x, y = grid.point(*cell)
    sides = {"left": x - (key.x - key.width / 2), "right": key.x + key.width / 2 - x,
             "top": y - (key.y - key.height / 2), "bottom": key.y + key.height / 2 - y}
    return sides[side] if side else min(sides.values())


def press_cell(grid, key, where):
    cells = sorted(grid.face(key), key=lambda c: (c[1], c[0]))
    if where == "first":
        return cells[0]
    if where == "last":
        return cells[-1]
    if where in ("left", "right", "top", "bottom"):
        on_edge = [c for c in cells if inside_by(grid, key, c, where) == 0]
        check(on_edge, f"no cell of {key.label} has its point on the {where} edge")
        return on_edge[0]
    c0, c1, r0, r1 = span(cells)
    return (c0 + c1) // 2, (r0 + r1) // 2


def run_dialog(p, inputs, transcript):
    """Types each input once the prompt before it shows; the screen must then
    hold the transcript exactly."""
    prompts = [line for line in transcript if line not in inputs]
    for prompt, reply in zip(prompts, inputs):
        p.wait_text(prompt)
        p.type(reply)
        p.keys("Enter")
    result = p.result()
    check(p.lines() == transcript, f"the screen shows {p.lines()}, expected {transcript}")
    return result


def press_test(calculator, cols, rows, term, args, label, where, release, inputs, transcript):
    with Pane(calculator, cols, rows, args, term=term) as p:
        grid = p.wait_keypad()
        key = KEY[label]
        col, row = press_cell(grid, key, where)
        check(keypad.index_at(KEYS, *grid.point(col, row)) == KEYS.index(key), "the test's cell is off the face")
        if release == "click":
            p.click(col, row)
        else:
            p.mouse(col, row)
        p.wait_for(f"bright red on exactly the cells of the face {sorted(grid.face(key))}",
                   lambda s: cells_where(s, flash_test(BRIGHT_RED)) == grid.face(key), timeout=2.0)
        if release == "apart":
            p.mouse(col, row, release=True)
        result = run_dialog(p, inputs, transcript)
        expect_status(result, 0)
        p.expect_restored(result)


# A press between buttons ends the run at once: no flash, no output. The
# cells: halfway between two faces, and the cell off every face whose point
# lies nearest to one.
GAPS = {
    "gap_between_add_and_sub": (80, 24, ("Add(+)", "Sub(-)")),
    "gap_between_npr_and_ncr": (80, 24, ("nPr", "nCr")),
    "gap_next_to_a_face_100x40": (100, 40, None),
}


def gap_cell(grid, between):
    if between is None:
        painted = set().union(*(grid.face(k) for k in KEYS))
        off = [(c, r) for c in range(grid.cols) for r in range(grid.rows) if (c, r) not in painted]
        return min(off, key=lambda cell: min(-inside_by(grid, k, cell) for k in KEYS))
    a, b = (grid.face(KEY[label]) for label in between)
    ac0, ac1, ar0, ar1 = span(a)
    bc0, bc1, br0, br1 = span(b)
    return (ac0 + ac1 + bc0 + bc1) // 4, (ar0 + ar1 + br0 + br1) // 4


def gap_test(calculator, cols, rows, between):
    with Pane(calculator, cols, rows, ["--terminal"]) as p:
        grid = p.wait_keypad()
        col, row = gap_cell(grid, between)
        check(keypad.index_at(KEYS, *grid.point(col, row)) is None, f"cell {col},{row} is on a button")
        p.mouse(col, row)
        p.mouse(col, row, release=True)
        result = p.result()
        expect_status(result, 0)
        check(p.lines() == [], f"output after a press between buttons: {p.lines()}")
        p.expect_restored(result)


# Signals during the wait: the terminal restored, then the signal's own end
# (a shell shows 128 + its number: 130 for Ctrl-C).
SIGNALS = {
    "ctrl_c": ("C-c", signal.SIGINT),
    "sigterm": (None, signal.SIGTERM),
    "sighup": (None, signal.SIGHUP),
}


def signal_test(calculator, key, sig):
    with Pane(calculator, 80, 24, ["--terminal"]) as p:
        p.wait_keypad()
        if key:
            p.keys(key)
        else:
            os.kill(p.pid(), sig)
        result = p.result()
        expect_status(result, -sig)
        check(p.lines() == [], f"the screen is not the one from before: {p.lines()}")
        p.expect_restored(result)


# A terminal that cannot place the cursor, or no display: one line on
# standard error, status 1, nothing drawn.
NO_MOUSE = {
    "no_mouse_dumb": ("dumb", ["--terminal"], "calculator: cannot show the keypad in the terminal: "
                      "the terminal type 'dumb' cannot move the cursor\n"),
    "window_only_no_display": ("tmux-256color", ["--window"], "calculator: cannot open the display\n"),
}


def no_mouse_test(calculator, term, args, message):
    with Pane(calculator, 80, 24, args, term=term) as p:
        result = p.result()
        expect_status(result, 1, message)
        check(p.lines() == [], f"something was drawn: {p.lines()}")
        p.expect_restored(result)


def test_keys_ignored(calculator):
    # Keys that neither move the focus nor press (Enter and Space before any
    # focus, letters no label starts with), other buttons and the wheel
    # neither end the wait nor reach the dialog: the keypad stays as it is,
    # and the face flashes only once the left button is pressed.
    with Pane(calculator, 80, 24, ["--terminal"], term="xterm-256color") as p:
        grid = p.wait_keypad()
        key = KEY["Add(+)"]
        col, row = press_cell(grid, key, "centre")
        p.type("z1 ")
        p.keys("Enter", "C-d")
        for button in (1, 2, 64, 65):
            p.mouse(col, row, button=button)
            p.mouse(col, row, button=button, release=True)
        # Nothing may happen: give it the time a reaction would take.
        time.sleep(0.5)
        check(p.running() and not keypad_faults(p.screen(), grid), "a key or another button changed the keypad")
        p.mouse(col, row)
        p.wait_for("the flash", lambda s: cells_where(s, flash_test(BRIGHT_RED)) == grid.face(key), timeout=2.0)
        p.mouse(col, row, release=True)
        result = run_dialog(p, ["3", "4"], ["Enter first number", "3", "Enter second number", "4", "Sum is7"])
        expect_status(result, 0)


def test_release_after_the_flash(calculator):
    # The button held past the flash: its release comes while the keypad
    # closes, and is not typed into the dialog.
    with Pane(calculator, 80, 24, ["--terminal"]) as p:
        grid = p.wait_keypad()
        key = KEY["Add(+)"]
        col, row = press_cell(grid, key, "centre")
        p.mouse(col, row)
        p.wait_for("the red flash", lambda s: cells_where(s, flash_test(BRIGHT_RED)) == grid.face(key), timeout=2.0)
        p.wait_for("the end of the flash", lambda s: not cells_where(s, flash_test(BRIGHT_RED)), timeout=2.0)
        # Released after the 200 ms that the face stays back to normal; the
        # keypad waits up to a second for the release.
        time.sleep(0.5)
        p.mouse(col, row, release=True)
        result = run_dialog(p, ["3", "4"], ["Enter first number", "3", "Enter second number", "4", "Sum is7"])
        expect_status(result, 0)
        p.expect_restored(result)


def test_flash_colours(calculator):
    # Bright red with 16 colours or more, red with 8, reverse video on a
    # monochrome terminal (whose faces wait between brackets). The terminal
    # of exactly 16 colours is described here, from xterm-256color.
    with tempfile.TemporaryDirectory() as terminfo:
        source = os.path.join(terminfo, "calc-16color.src")
        with open(source, "w") as f:
            f.write("calc-16color|a terminal of 16 colours,\n\tcolors#16, pairs#256, use=xterm-256color,\n")
        subprocess.run(["tic", "-x", "-o", terminfo, source], check=True, capture_output=True)
        for term, colours in (("calc-16color", BRIGHT_RED), ("screen", RED), ("xterm-mono", "reverse")):
            flash_colour_run(calculator, term, colours, terminfo)


def flash_colour_run(calculator, term, colours, terminfo):
    with Pane(calculator, 80, 24, ["--terminal"], term=term, terminfo=terminfo) as p:
        grid = Grid(80, 24)
        key = KEY["Prime"]
        if colours == "reverse":
            c0, c1, r0, r1 = span(grid.face(key))
            p.wait_for("the keypad between brackets", lambda s: s[r0][c0].ch == "[" and s[r0][c1].ch == "]")
        else:
            grid = p.wait_keypad()
        col, row = press_cell(grid, key, "centre")
        p.click(col, row)
        p.wait_for(f"{term}: the flash on exactly the face's cells",
                   lambda s: cells_where(s, flash_test(colours)) == grid.face(key), timeout=2.0)
        result = run_dialog(p, ["10"], ["Give the value of n below which you want to find primes", "10",
                                        "2 3 5 7", "no. of prime before n is: 4"])
        expect_status(result, 0)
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
        check(cols > 30 or rows > 12, f"the size needed, {cols} by {rows}, fits in 30 by 12")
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
        check(not cells_where(p.screen(), is_face), "faces drawn on too small a terminal")
        p.resize(80, 24)
        p.wait_keypad()
        p.keys("C-c")
        expect_status(p.result(), -signal.SIGINT)


def test_resize_during_flash(calculator):
    with Pane(calculator, 80, 24, ["--terminal"]) as p:
        grid = p.wait_keypad()
        key = KEY["Matrix"]
        p.click(*press_cell(grid, key, "centre"))
        p.wait_for("the red flash", lambda s: cells_where(s, flash_test(BRIGHT_RED)) == grid.face(key), timeout=2.0)
        p.resize(100, 40)
        big = Grid(100, 40)
        p.wait_for("the flash at the new size",
                   lambda s: cells_where(s, flash_test(BRIGHT_RED)) == big.face(key), timeout=1.0)
        result = run_dialog(p, ["4"], ["Give choice 1.Addition 2.Subtraction 3.Multiplication", "4"])
        expect_status(result, 0)
        p.expect_restored(result)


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
            check(time.monotonic() < deadline, f"stopped, the terminal modes are {p.flags()}, not {fresh}")
            time.sleep(0.02)
        p.type("fg\n")
        grid = p.wait_keypad()
        check(p.flags()["mouse_any_flag"] == "1", "the mouse is not reported again after fg")
        p.click(*press_cell(grid, KEY["Sub(-)"], "centre"))
        p.wait_text("Enter first number")
        for reply in ("5", "3"):
            p.type(reply + "\n")
        result = p.result()
        expect_status(result, 0)
        check("Difference is2" in "\n".join(p.lines()), f"no result: {p.lines()}")


# A pseudo-terminal hung up under the waiting keypad: with SIGHUP ignored,
# one line and status 1 once reading fails, without spinning on the failed
# reads. With SIGHUP, the same or the signal's own end: the kernel wakes the
# reader before it sends the signal, and the program may see either first.
HANGUPS = {
    "hangup": False,
    "hangup_with_sighup_ignored": True,
}


def hangup_test(calculator, ignore_hup):
    err_read, err_write = os.pipe()
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    env["TERM"] = "xterm-256color"
    pid, master = pty.fork()
    if pid == 0:
        try:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
            if ignore_hup:
                signal.signal(signal.SIGHUP, signal.SIG_IGN)
            os.dup2(err_write, 2)
            os.execve(calculator, [calculator, "--terminal"], env)
        finally:
            os._exit(127)
    os.close(err_write)
    try:
        seen, deadline = b"", time.monotonic() + READY_TIMEOUT
        while b"Complex" not in seen:
            check(time.monotonic() < deadline, f"the keypad was not drawn: {seen[-200:]!r}")
            ready, _, _ = select.select([master], [], [], 0.1)
            if ready:
                seen += os.read(master, 65536)
        os.close(master)
        master = None
        deadline = time.monotonic() + EXIT_TIMEOUT
        while True:
            done, status, usage = os.wait4(pid, os.WNOHANG)
            if done:
                break
            check(time.monotonic() < deadline, "the calculator kept running on a hung-up terminal")
            time.sleep(0.02)
        pid = None
        stderr = os.read(err_read, 4096)
    finally:
        if master is not None:
            os.close(master)
        if pid:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
        os.close(err_read)
    cpu = usage.ru_utime + usage.ru_stime
    check(cpu < 1.0, f"{cpu:.2f} s of processor time: the calculator spun on the dead terminal")
    lost = os.WIFEXITED(status) and os.WEXITSTATUS(status) == 1 and stderr == b"calculator: lost the terminal\n"
    hung_up = os.WIFSIGNALED(status) and os.WTERMSIG(status) == signal.SIGHUP and stderr == b""
    check(lost or (hung_up and not ignore_hup),
          f"wait status {status:#x} and standard error {stderr!r}, expected status 1 and 'lost the terminal'"
          + ("" if ignore_hup else ", or the end by SIGHUP"))


def x_session(calculator, tool):
    """A private Xvfb, as the window tests start it."""
    for program, package in (("Xvfb", "xvfb"), ("xdotool", "xdotool"), ("xwininfo", "x11-utils")):
        need(program, package)
    if not tool or not os.access(tool, os.X_OK):
        raise Skipped("window_tool is not built (it comes with the window tests)")
    window_test.load_keys()
    return window_test.Session(calculator, tool)


def test_window_first_with_a_display(calculator, tool):
    # In a terminal with a display, the keypad opens in the window; the
    # dialog runs in the terminal.
    with x_session(calculator, tool) as s, Pane(calculator, 80, 24, display=s.env["DISPLAY"]) as p:
        deadline = time.monotonic() + READY_TIMEOUT
        while True:
            found = s.run("xdotool", "search", "--onlyvisible", "--name", "^Calculator$")
            if found.returncode == 0 and found.stdout.split():
                s.window = found.stdout.split()[0].decode()
                break
            check(p.running() and time.monotonic() < deadline, "no window named Calculator appeared")
            time.sleep(0.05)
        while (img := s.screenshot()) is None or window_test.keypad_faults(img):
            check(p.running() and time.monotonic() < deadline, "the keypad was not drawn in the window")
        check(p.lines() == [] and p.flags() == p.flags("calc:9"), "the terminal was used for the keypad")
        s.press(*KEY["Add(+)"].centre)
        result = run_dialog(p, ["3", "4"], ["Enter first number", "3", "Enter second number", "4", "Sum is7"])
        expect_status(result, 0)


def test_terminal_option_with_a_display(calculator, tool):
    with x_session(calculator, tool) as s, Pane(calculator, 80, 24, ["--terminal"], display=s.env["DISPLAY"]) as p:
        p.wait_keypad()
        windows = s.run("xdotool", "search", "--name", "^Calculator$").stdout.split()
        check(not windows, f"a window opened as well: {windows}")
        p.keys("C-c")
        expect_status(p.result(), -signal.SIGINT)


def test_xterm_click(calculator, tool):
    # A real xterm under Xvfb, without a display for the calculator inside
    # it: xdotool clicks on the "x^n" face and types the numbers.
    need("xterm", "xterm")
    key = KEY["x^n"]
    grid = Grid(80, 24)
    with x_session(calculator, tool) as s, tempfile.TemporaryDirectory() as tmp:
        result_path, log = os.path.join(tmp, "result"), os.path.join(tmp, "xterm.log")
        inner = ["env", "-u", "DISPLAY", sys.executable, RUN_WATCHED, result_path, calculator]
        xterm = subprocess.Popen(["xterm", "-geometry", "80x24+0+0", "-fn", "fixed", "-b", "2", "+sb",
                                  "-tn", "xterm-256color", "-l", "-lf", log, "-e", *inner],
                                 env=s.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL, preexec_fn=die_with_parent)
        try:
            deadline = time.monotonic() + READY_TIMEOUT
            while True:
                found = s.run("xdotool", "search", "--onlyvisible", "--pid", str(xterm.pid))
                if found.returncode == 0 and found.stdout.split():
                    s.window = found.stdout.split()[0].decode()
                    break
                check(time.monotonic() < deadline and xterm.poll() is None, "no xterm window appeared")
                time.sleep(0.05)
            info = s.run("xwininfo", "-id", s.window).stdout.decode()
            width = int(re.search(r"Width: (\d+)", info).group(1))
            height = int(re.search(r"Height: (\d+)", info).group(1))
            cw, ch = (width - 4) / 80, (height - 4) / 24

            def box(cells):
                c0, c1, r0, r1 = span(cells)
                return (int(2 + c0 * cw), int(2 + r0 * ch), int(2 + (c1 + 1) * cw) - 1, int(2 + (r1 + 1) * ch) - 1)

            def share(img, cells, colour):
                x0, y0, x1, y1 = box(cells)
                pixels = [img[x, y] for x in range(x0, x1 + 1) for y in range(y0, y1 + 1)]
                return sum(p == colour for p in pixels) / len(pixels)

            face = grid.face(key)
            deadline = time.monotonic() + READY_TIMEOUT
            while True:
                img = s.screenshot()
                # The face in reverse video: mostly xterm's black foreground.
                if img and share(img, face, window_test.BLACK) > 0.5:
                    break
                check(time.monotonic() < deadline and not os.path.exists(result_path), "the keypad was not drawn")
                time.sleep(0.05)
            col, row = press_cell(grid, key, "centre")
            s.press(int(2 + (col + 0.5) * cw), int(2 + (row + 0.5) * ch))
            deadline = time.monotonic() + 2.0
            while not (img := s.screenshot()) or share(img, face, window_test.RED) < 0.5:
                check(time.monotonic() < deadline, "the face never flashed red")
            s.xdotool("windowfocus", "--sync", s.window)

            def logged():
                with open(log, "rb") as f:
                    return f.read()

            for prompt, reply in ((b"Enter the value of x", "2"), (b"Enter the value of n", "3")):
                deadline = time.monotonic() + EXIT_TIMEOUT
                while prompt not in logged():
                    check(time.monotonic() < deadline, f"xterm never showed {prompt!r}")
                    time.sleep(0.05)
                s.xdotool("type", reply)
                s.xdotool("key", "Return")
            deadline = time.monotonic() + EXIT_TIMEOUT
            while not os.path.exists(result_path):
                check(time.monotonic() < deadline, "the calculator did not end")
                time.sleep(0.05)
            with open(result_path) as f:
                result = json.load(f)
            expect_status(result, 0)
            check(result["stty_before"] == result["stty_after"], "stty settings changed")
            deadline = time.monotonic() + EXIT_TIMEOUT
            expected = b"Enter the value of x\r\n2\r\nEnter the value of n\r\n3\r\nAnswer is\r\n8"
            while not logged().endswith(expected):
                check(time.monotonic() < deadline,
                      f"the dialog in xterm's log ends {logged()[-120:]!r}, expected {expected!r}")
                time.sleep(0.05)
            after = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]|\x1b[=>]", b"", logged().rsplit(b"\x1b[?1049l", 1)[-1])
            # (endwin's last move: the cursor to the start of the line)
            check(after.lstrip(b"\r") == expected, f"after the alternate screen was left xterm got {after!r}")
        finally:
            xterm.kill()
            xterm.wait()


TABLES = [(DRAWINGS, drawing_test), (PRESSES, press_test), (GAPS, gap_test), (SIGNALS, signal_test),
          (NO_MOUSE, no_mouse_test), (HANGUPS, hangup_test)]


def all_tests():
    names = [name for table, _ in TABLES for name in table]
    return names + [name[5:] for name, f in globals().items() if name.startswith("test_") and callable(f)]


def run(name, calculator, tool):
    for table, runner in TABLES:
        if name in table:
            case = table[name]
            return runner(calculator, *(case if isinstance(case, tuple) else (case,)))
    test = globals()["test_" + name]
    return test(calculator, tool) if test.__code__.co_argcount == 2 else test(calculator)


def main():
    global KEYS, KEY
    if sys.argv[1:] == ["--list"]:
        print(";".join(all_tests()))
        return 0
    calculator, name = sys.argv[1:3]
    tool = sys.argv[3] if len(sys.argv) > 3 else None
    KEYS = keypad.load()
    KEY = {k.label: k for k in KEYS}
    try:
        run(name, os.path.abspath(calculator), tool)
    except Skipped as e:
        print(f"skipped: {name}: {e}")
        return SKIPPED
    except Failure as e:
        print(f"FAIL {name}: {e}")
        return 1
    print(f"ok {name}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
