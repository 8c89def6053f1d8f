"""The keypad drawn in a terminal and pressed, as a person would use it.

The calculator runs, without a display, in a pane of a private tmux server of
a fixed size (terminal_pane.Pane): the tests wait until the screen shows the
keypad, send the mouse reports a terminal sends (X10 or SGR, as the terminal
type's description says) and keys, and read the screen back with its colours.
The program runs under run_watched.py, which notes its exit status and the
terminal's settings before and after.
"""

import os
import subprocess
import tempfile
from typing import NamedTuple, Optional

import pytest

import keypad
from terminal_pane import (BRIGHT_RED, KEY, KEYS, RED, Grid, Pane, expect_status, inside_by, press_cell, run_dialog,
                           span)

pytestmark = pytest.mark.needs(tmux="tmux")


# The keypad as it waits: terminal size, type, and whether it takes the
# whole terminal (at 25 rows the half-height faces would fall between two
# rows' points; the keypad takes 24).
class Drawing(NamedTuple):
    cols: int
    rows: int
    term: str
    full: bool


DRAWINGS = {
    "drawn_80x24_x10": Drawing(80, 24, "tmux-256color", True),
    "drawn_100x40_sgr": Drawing(100, 40, "xterm-256color", True),
    "drawn_70x24": Drawing(70, 24, "tmux-256color", True),
    "drawn_80x25": Drawing(80, 25, "tmux-256color", False),
}


@pytest.mark.parametrize("case", DRAWINGS.values(), ids=DRAWINGS.keys())
def test_drawing(calculator, case):
    with Pane(calculator, case.cols, case.rows, term=case.term) as p:
        p.wait_keypad(case.full)
        assert p.running(), "the calculator ended without a press"


# A press on a painted cell of a face (its centre, or a corner cell of its
# run) runs that button, whatever the terminal size and report format; the
# release comes apart, with the press (a click) or never. The flash is the
# face's cells in bright red; then the normal screen shows the dialog.
class Press(NamedTuple):
    cols: int
    rows: int
    term: str
    args: list
    label: str
    where: str          # the cell of the face: press_cell's where
    release: str        # "apart", "click" or "never"
    inputs: list
    transcript: list    # the screen after the dialog
    stderr: str = ""    # standard error


PRESSES = {
    "press_x_to_n_x10": Press(80, 24, "tmux-256color", ["--terminal"], "x^n", "centre", "apart", ["2", "3"],
                              ["Enter the value of x", "2", "Enter the value of n", "3", "Answer is", "8"]),
    "press_npr_corner_sgr": Press(100, 40, "xterm-256color", ["--terminal"], "nPr", "last", "click", ["5", "2"],
                                  ["Enter the value of n", "5", "Enter the value of x", "2", "Answer is", "20"]),
    "press_ncr_corner_70x24": Press(70, 24, "tmux-256color", ["--terminal"], "nCr", "first", "never", ["5", "2"],
                                    ["Enter the value of n", "5", "Enter the value of r", "2", "Answer is", "10"]),
    # At 70 by 42 some cells' points lie on the very edges of faces: on the
    # left edge of "Sub(-)", the right edge of "Div(/)", the top and bottom
    # edges of "Add(+)". Such a press counts, as in the window.
    "press_on_the_left_edge": Press(70, 42, "tmux-256color", ["--terminal"], "Sub(-)", "left", "apart", ["1", "8"],
                                    ["Enter first number", "1", "Enter second number", "8", "Difference is-7"]),
    "press_on_the_right_edge": Press(70, 42, "tmux-256color", ["--terminal"], "Div(/)", "right", "apart",
                                     ["1", "8"],
                                     ["Enter first number", "1", "Enter second number", "8", " is0.125"]),
    "press_on_the_top_edge": Press(70, 42, "xterm-256color", ["--terminal"], "Add(+)", "top", "apart", ["1", "8"],
                                   ["Enter first number", "1", "Enter second number", "8", "Sum is9"]),
    "press_on_the_bottom_edge": Press(70, 42, "xterm-256color", ["--terminal"], "Add(+)", "bottom", "apart",
                                      ["1", "8"],
                                      ["Enter first number", "1", "Enter second number", "8", "Sum is9"]),
    # With the accuracy report: its line on standard error after the dialog.
    "press_with_the_accuracy_report": Press(80, 24, "xterm-256color", ["--terminal", "--accuracy"], "Add(+)",
                                            "centre", "apart", ["1", "8"],
                                            ["Enter first number", "1", "Enter second number", "8", "Sum is9"],
                                            "calculator: Sum: printed 9, true 9, no error; the exact sum of the "
                                            "numbers read, rounded to a double\n"),
    # No option and no display: the keypad comes to the terminal, with no
    # word about the display.
    "press_without_display": Press(80, 24, "xterm-256color", [], "Add(+)", "last", "apart", ["3", "4"],
                                   ["Enter first number", "3", "Enter second number", "4", "Sum is7"]),
}


@pytest.mark.parametrize("case", PRESSES.values(), ids=PRESSES.keys())
def test_press(calculator, case):
    with Pane(calculator, case.cols, case.rows, case.args, term=case.term) as p:
        grid = p.wait_keypad()
        key = KEY[case.label]
        col, row = press_cell(grid, key, case.where)
        assert keypad.index_at(KEYS, *grid.point(col, row)) == KEYS.index(key), "the test's cell is off the face"
        if case.release == "click":
            p.click(col, row)
        elif case.release == "apart":
            p.press_then_release(col, row)
        else:
            p.mouse(col, row)
        p.wait_flash(f"bright red on exactly the cells of the face {sorted(grid.face(key))}", grid.face(key))
        result = run_dialog(p, case.inputs, case.transcript)
        expect_status(result, 0, case.stderr)
        p.expect_restored(result)


# A press between buttons ends the run at once: no flash, no output. The
# cells: halfway between two faces, and the cell off every face whose point
# lies nearest to one.
class Gap(NamedTuple):
    cols: int
    rows: int
    between: Optional[tuple]    # two labels, or None for the cell nearest to a face


GAPS = {
    "gap_between_add_and_sub": Gap(80, 24, ("Add(+)", "Sub(-)")),
    "gap_between_npr_and_ncr": Gap(80, 24, ("nPr", "nCr")),
    "gap_next_to_a_face_100x40": Gap(100, 40, None),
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



@pytest.mark.parametrize("case", GAPS.values(), ids=GAPS.keys())
def test_gap(calculator, case):
    with Pane(calculator, case.cols, case.rows, ["--terminal"]) as p:
        grid = p.wait_keypad()
        col, row = gap_cell(grid, case.between)
        assert keypad.index_at(KEYS, *grid.point(col, row)) is None, f"cell {col},{row} is on a button"
        # The release within the second the keypad waits for it as the run
        # ends, however slowly programs start.
        p.press_and_release(col, row)
        result = p.result()
        expect_status(result, 0)
        assert p.lines() == [], f"output after a press between buttons: {p.lines()}"
        p.expect_restored(result)


def test_keys_ignored(calculator):
    # Keys that neither move the focus nor press (Enter and Space before any
    # focus, letters no label starts with), other buttons and the wheel
    # neither end the wait nor reach the dialog: the keypad stays as it is,
    # and the face flashes only once the left button is pressed. The Tab
    # after them shows the focus, and with it the terminal's cursor: once
    # that shows, they have all been taken, and no face may have flashed
    # before it.
    with Pane(calculator, 80, 24, ["--terminal"], term="xterm-256color") as p:
        grid = p.wait_keypad()
        key = KEY["Add(+)"]
        col, row = press_cell(grid, key, "centre")
        p.type("z1 ")
        p.keys("Enter", "C-d")
        for button in (1, 2, 64, 65):
            p.mouse(col, row, button=button)
            p.mouse(col, row, button=button, release=True)
        p.keys("Tab")
        first = p.first_reaction("the focus after the ignored keys")
        assert first == "the focus", "a key or another button flashed a face before the Tab's focus showed"
        assert p.running(), f"the calculator ended: {p.result()}"
        p.press_then_release(col, row)
        p.wait_flash("the flash", grid.face(key))
        result = run_dialog(p, ["3", "4"], ["Enter first number", "3", "Enter second number", "4", "Sum is7"])
        expect_status(result, 0)


def test_release_after_the_flash(calculator):
    # The button held past the flash: its release comes while the keypad
    # closes, and is not typed into the dialog.
    with Pane(calculator, 80, 24, ["--terminal"]) as p:
        grid = p.wait_keypad()
        key = KEY["Add(+)"]
        col, row = press_cell(grid, key, "centre")
        # Released 0.9 s after the flash began (timed from when tmux's
        # report of it was read, which is no earlier than tmux drew it): after
        # its half second of red and the 200 ms that the face stays back to
        # normal, within the second the keypad then waits for the release.
        p.press_then_release(col, row, delay=0.9)
        p.wait_flash("the red flash", grid.face(key))
        p.wait_flash("the end of the flash", set())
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
            p.wait_for("the keypad between brackets",
                       lambda s: s[r0][c0 - 1].ch == "[" and s[r0][c1 + 1].ch == "]")
        else:
            grid = p.wait_keypad()
        col, row = press_cell(grid, key, "centre")
        p.click(col, row)
        p.wait_flash(f"{term}: the flash on exactly the face's cells", grid.face(key), colours)
        result = run_dialog(p, ["10"], ["Give the value of n below which you want to find primes", "10",
                                        "2 3 5 7", "no. of prime before n is: 4"])
        expect_status(result, 0)
        p.expect_restored(result)
