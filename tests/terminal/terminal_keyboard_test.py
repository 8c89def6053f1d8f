"""The terminal keypad by keyboard, without a mouse, in one colour, on a
terminal wider than X10 mouse reports reach, and fed broken mouse reports:
in tmux panes, as a person would use it.

The keys are typed with tmux's send-keys, by name or as the bytes a
terminal sends; the screen is read back with capture-pane -e, and the
terminal's cursor with display-message; the states a flash or a focus
passes through are replayed from tmux's record of the pane's output. Every
test waits for what the screen must show; where nothing may happen, the
next key's reaction must be the first of all, or, where a quiet spell is
the point (a broken report dropped), it gives the program a bounded time to
do it and checks that it did not.
"""

import signal
import time
from dataclasses import dataclass, field

import pytest

from terminal_pane import (BRIGHT_RED, FLASH_TIMEOUT, KEY, KEYS, Grid, Pane, expect_status, flash_test, keypad_faults,
                           label_lines, press_cell, run_dialog, screen_text, span)

pytestmark = pytest.mark.needs(tmux="tmux")

# Long enough for a reaction that should not come: an Escape is taken as
# such after 250 ms of quiet, a broken report dropped after as long.
SETTLE = 0.6
HINT = "No mouse"
X10_HINT = "reports the mouse only up to column and row 223"


# --- The screen with every attribute the keypad uses ---------------------------

def styles(screen, cells):
    return {screen[r][c].style for c, r in cells}


def label_start(screen, grid, key):
    """Where the label's first letter stands on its face: (column, row)."""
    face = grid.face(key)
    c0, c1, r0, r1 = span(face)
    first = key.label.split(" ")[0]
    for r in range(r0, r1 + 1):
        line = "".join(screen[r][c].ch for c in range(c0, c1 + 1))
        at = line.find(first)
        if at >= 0:
            return c0 + at, r
    return None


def bracket_faults(screen, cells, what):
    """What is wrong with the brackets of the face on cells: a '[' on the
    column just left of it and a ']' just right of it, on every row."""
    c0, c1, r0, r1 = span(cells)
    return [f"{what}: row {r} shows {screen[r][c0 - 1].ch!r} and {screen[r][c1 + 1].ch!r} beside it, not brackets"
            for r in range(r0, r1 + 1) if (screen[r][c0 - 1].ch, screen[r][c1 + 1].ch) != ("[", "]")]


def focus_faults(screen, grid, label):
    """What is wrong with the focus shown on the face of label, in colour:
    its cells, label included, in bold normal video between brackets, unlike
    every other face's, which all look alike."""
    focused = grid.face(KEY[label])
    others = set().union(*(grid.face(k) for k in KEYS if k.label != label))
    mine, theirs = styles(screen, focused), styles(screen, others)
    faults = []
    if len(mine) != 1:
        faults.append(f"the focused face's cells in {len(mine)} styles")
    elif not any(cell.bold and not cell.reverse for cell in (screen[r][c] for c, r in focused)):
        faults.append(f"the focused face in {mine}, not in bold normal video")
    if len(theirs) != 1:
        faults.append(f"the other faces' cells in {len(theirs)} styles")
    if mine & theirs:
        faults.append(f"the focused face looks like the others: {mine & theirs}")
    return faults + bracket_faults(screen, focused, f"the focused {label}")


def wait_focus(p, grid, label):
    """Waits until the face of label shows the focus, with the terminal's
    cursor shown on its label's first letter; returns the screen."""
    found = {}

    def shown(screen):
        found["faults"] = focus_faults(screen, grid, label)
        start = label_start(screen, grid, KEY[label])
        col, row, visible = p.cursor()
        if not visible or (col, row) != start:
            found["faults"].append(f"the cursor at {col},{row} ({'shown' if visible else 'hidden'}), "
                                   f"not on {label!r} at {start}")
        return not found["faults"]

    try:
        return p.wait_for(f"the focus on {label}", shown)
    except AssertionError as e:
        raise AssertionError(f"{e}\n" + "\n".join(found.get("faults", []))) from None


def wait_flash(p, grid, label):
    p.wait_flash(f"{label} flashing bright red", grid.face(KEY[label]))


def settle(p):
    """Gives a reaction that must not come the time to come."""
    time.sleep(SETTLE)
    assert p.running(), f"the calculator ended: {p.result()}"


# --- Moving the focus ----------------------------------------------------------

class Typed(str):
    """Letters typed as they are, not a key's name."""


@dataclass
class Moves:
    id: str
    keys: list            # tmux key names, Typed letters, or the bytes a terminal sends
    focus: str
    cols: int = 80        # the terminal's width: 72 columns take a grid of 70, a column in


MOVES = [
    Moves("tab", ["Tab"], "Add(+)"),
    Moves("tab_twice", ["Tab", "Tab"], "Sub(-)"),
    Moves("shift_tab", ["BTab"], "nCr"),
    Moves("shift_tab_after_tab", ["Tab", "BTab"], "nCr"),
    Moves("arrows_by_name", ["Tab", "Down", "Right", "Right", "Up"], "Multi(X)"),
    Moves("arrows_normal_cursor_mode", ["Tab", b"\x1b[B", b"\x1b[C"], "log"),
    Moves("arrows_application_cursor_mode", ["Tab", b"\x1bOB", b"\x1bOC", b"\x1bOD"], "e^x"),
    Moves("arrow_first", ["Left"], "Add(+)"),
    Moves("typed_prefix", [Typed("Ma")], "Matrix"),
    Moves("typed_capitals", [Typed("TR")], "Triangle Prop"),
    Moves("keypad_a_column_in", ["Tab", "Down"], "e^x", cols=72),
]


def send(p, key):
    if isinstance(key, bytes):
        p.send(key)
    elif isinstance(key, Typed):
        p.type(key)
    else:
        p.keys(key)


@pytest.mark.parametrize("case", MOVES, ids=[m.id for m in MOVES])
def test_keys_move_the_focus(calculator, case):
    with Pane(calculator, case.cols, 24, ["--terminal"]) as p:
        grid = p.wait_keypad(full=case.cols == 80)
        assert (grid.left > 0) == (case.cols == 72), f"the keypad on {grid} at {case.cols} columns"
        col, row, visible = p.cursor()
        assert not visible, f"the cursor is shown at {col},{row} before any key"
        for key in case.keys:
            send(p, key)
        wait_focus(p, grid, case.focus)
        assert p.running()
        p.keys("C-c")
        result = p.result()
        expect_status(result, -signal.SIGINT)
        p.expect_restored(result)


# --- Pressing by keyboard ------------------------------------------------------

@dataclass
class KeyPress:
    id: str
    keys: list
    label: str
    press: object          # the key that presses: a name, or bytes
    inputs: list
    transcript: list
    term: str = "tmux-256color"


PRESSES = [
    KeyPress("enter_as_return", ["Tab"], "Add(+)", "Enter", ["3", "4"],
             ["Enter first number", "3", "Enter second number", "4", "Sum is7"]),
    KeyPress("enter_as_line_feed", ["Tab", "Tab"], "Sub(-)", b"\n", ["9", "4"],
             ["Enter first number", "9", "Enter second number", "4", "Difference is5"]),
    KeyPress("enter_of_the_keypad", [Typed("x^")], "x^n", b"\x1bOM", ["2", "3"],
             ["Enter the value of x", "2", "Enter the value of n", "3", "Answer is", "8"]),
    KeyPress("space", ["Tab", "Down", "Down", "Right"], "cos", "Space", ["60"],
             ["Enter the value of x", "60", "Cosine of x", "0.5"], term="xterm-256color"),
]


@pytest.mark.parametrize("case", PRESSES, ids=[c.id for c in PRESSES])
def test_enter_or_space_presses_the_focused_button(calculator, case):
    with Pane(calculator, 80, 24, ["--terminal"], term=case.term) as p:
        grid = p.wait_keypad()
        for key in case.keys:
            send(p, key)
        wait_focus(p, grid, case.label)
        send(p, case.press)
        wait_flash(p, grid, case.label)
        result = run_dialog(p, case.inputs, case.transcript)
        expect_status(result, 0)
        p.expect_restored(result)


@pytest.mark.parametrize("focus", [False, True], ids=["without_focus", "with_focus"])
def test_escape_ends_as_a_press_between_buttons(calculator, focus):
    with Pane(calculator, 80, 24, ["--terminal"]) as p:
        grid = p.wait_keypad()
        if focus:
            p.keys("Tab")
            wait_focus(p, grid, "Add(+)")
        p.keys("Escape")
        result = p.result()
        expect_status(result, 0)
        assert p.lines() == [], f"output after Escape: {p.lines()}"
        p.expect_restored(result)


def test_a_stray_enter_presses_nothing(calculator):
    # Before any key moves the focus, Enter and Space press nothing and show
    # nothing: the keypad and its hidden cursor stay as they were. The Tab
    # after them is the first to show anything, the focus on Add(+) and
    # nothing else.
    with Pane(calculator, 80, 24, ["--terminal"]) as p:
        grid = p.wait_keypad()
        before = p.screen()
        p.keys("Enter", "Space")
        p.send(b"\n")
        p.keys("Tab")
        first = p.first_reaction("the focus after Enter and Space")
        assert first == "the focus", "Enter or Space with no focus flashed a face"
        screen = wait_focus(p, grid, "Add(+)")
        # The focused face and the brackets on the blank columns beside it.
        face = grid.face(KEY["Add(+)"])
        c0, c1 = min(c for c, _ in face), max(c for c, _ in face)
        focused = face | {(c, r) for _, r in face for c in (c0 - 1, c1 + 1)}
        changed = sorted((c, r) for r, row in enumerate(screen) for c, cell in enumerate(row)
                         if cell != before[r][c] and (c, r) not in focused)
        assert not changed, f"the keypad changed off the focused face and its brackets, e.g. at {changed[:3]}"
        p.keys("Enter")
        wait_flash(p, grid, "Add(+)")
        result = run_dialog(p, ["1", "2"], ["Enter first number", "1", "Enter second number", "2", "Sum is3"])
        expect_status(result, 0)


# --- One colour: NO_COLOR and the terminals without colours --------------------

@dataclass
class OneColour:
    id: str
    term: str
    env: dict = field(default_factory=dict)
    cols: int = 80
    mouse: bool = True


ONE_COLOUR = [
    OneColour("no_color", "tmux-256color", {"NO_COLOR": "1"}),
    # The smallest terminal the keypad takes whole, where labels of 7 and 8
    # letters ("Inverse", "Quad Eqn") fill their faces to the edge cells.
    OneColour("monochrome_terminal_70_columns", "xterm-mono", cols=70),
    # No mouse in its description (as Debian's serial console): the keypad by
    # keyboard, the hint on the bottom line, which the keypad leaves free.
    OneColour("vt220_without_a_mouse", "vt220", mouse=False),
]


def one_colour_faults(screen, grid):
    """What is wrong with the waiting keypad in one colour: every face between
    brackets on every row, its label whole on its own cells, and nothing in
    reverse video or colour."""
    faults = [f"a cell in reverse video or colour at {c},{r}" for r, row in enumerate(screen)
              for c, cell in enumerate(row) if cell.reverse or cell.fg is not None or cell.bg is not None][:1]
    for key in KEYS:
        cells = grid.face(key)
        faults += bracket_faults(screen, cells, key.label)
        c0, c1, r0, r1 = span(cells)
        shown = ["".join(screen[r][c].ch for c in range(c0, c1 + 1)) for r in range(r0, r1 + 1)]
        faults += [f"{key.label}: {line!r} not on its face, which shows {shown}"
                   for line in label_lines(key, cells) if not any(line in text for text in shown)]
    return faults


@pytest.mark.parametrize("case", ONE_COLOUR, ids=[c.id for c in ONE_COLOUR])
def test_one_colour(calculator, case):
    # The faces between brackets in normal video, the focused one in reverse
    # video, the flash in reverse video: no colour anywhere.
    with Pane(calculator, case.cols, 24, ["--terminal"], term=case.term, env=case.env) as p:
        grid = Grid(case.cols, 24)
        faces = {k.label: grid.face(k) for k in KEYS}
        found = {}

        def waiting(screen):
            found["faults"] = one_colour_faults(screen, grid)
            return not found["faults"]

        try:
            screen = p.wait_for("the keypad between brackets", waiting)
        except AssertionError as e:
            raise AssertionError(f"{e}\n" + "\n".join(found.get("faults", []))) from None
        bottom = "".join(c.ch for c in screen[-1]).strip()
        if case.mouse:
            assert bottom == "", f"a hint on the bottom line of a terminal with a mouse: {bottom!r}"
        else:
            assert bottom.startswith(HINT), f"the bottom line is {bottom!r}, not the keyboard's hint"
            assert p.flags()["mouse_any_flag"] == "0", "mouse reports asked of a terminal without a mouse"
        p.keys("Tab", "Tab")
        p.wait_for("the focus on Sub(-) in reverse video",
                   lambda s: {(c, r) for r, row in enumerate(s) for c, cell in enumerate(row) if cell.reverse}
                   == faces["Sub(-)"])
        col, row, _ = p.cursor()
        assert (col, row) == label_start(p.screen(), grid, KEY["Sub(-)"]), f"the cursor at {col},{row}"
        p.keys("Enter")
        result = run_dialog(p, ["5", "3"], ["Enter first number", "5", "Enter second number", "3", "Difference is2"])
        expect_status(result, 0)
        p.expect_restored(result)


@pytest.mark.parametrize("side", ["left", "right"])
def test_a_bracket_presses_its_face(calculator, side):
    # The brackets stand on the blank columns beside a face, as part of the
    # button a person sees: a press on one presses that button.
    with Pane(calculator, 80, 24, ["--terminal"], term="xterm-mono") as p:
        grid = Grid(80, 24)
        cells = grid.face(KEY["Add(+)"])
        p.wait_for("the keypad between brackets", lambda s: not one_colour_faults(s, grid))
        c0, c1, r0, _ = span(cells)
        p.click(c0 - 1 if side == "left" else c1 + 1, r0)
        p.wait_flash("Add(+) flashing in reverse video", cells, "reverse")
        result = run_dialog(p, ["3", "4"], ["Enter first number", "3", "Enter second number", "4", "Sum is7"])
        expect_status(result, 0)
        p.expect_restored(result)


# --- A terminal wider than X10 reports reach -----------------------------------

def sgr(col, row, release=False):
    return f"\x1b[<0;{col + 1};{row + 1}{'m' if release else 'M'}".encode()


def x10(col, row, button=0):
    return bytes([0x1b, 0x5b, 0x4d, 32 + button, min(255, 33 + col), min(255, 33 + row)])


@dataclass
class Wide:
    id: str
    label: str
    inputs: list
    transcript: list


WIDE = [
    Wide("factorial", "n!", ["5"], ["Enter the value of n", "5", "Factorial of n", "120"]),
    Wide("matrix", "Matrix", ["4"], ["Give choice 1.Addition 2.Subtraction 3.Multiplication", "4"]),
]


@pytest.mark.parametrize("case", WIDE, ids=[c.id for c in WIDE])
def test_sgr_reports_past_column_223(calculator, case):
    # tmux's description names X10 reports; the keypad asks for SGR ones all
    # the same, and a press past column 223 presses the button under it.
    with Pane(calculator, 300, 30, ["--terminal"]) as p:
        grid = p.wait_keypad()
        assert p.flags()["mouse_sgr_flag"] == "1", "SGR mouse reports not asked for"
        col, row = press_cell(grid, KEY[case.label], "centre")
        assert col > 223
        p.send(sgr(col, row) + sgr(col, row, release=True))
        wait_flash(p, grid, case.label)
        result = run_dialog(p, case.inputs, case.transcript)
        expect_status(result, 0)
        p.expect_restored(result)


def test_x10_reports_on_a_wide_terminal_press_nothing(calculator):
    # Where reports come in X10, which cannot name a column past 223, a
    # report may stand for another cell than the one pressed (a terminal
    # gives 223 for every column beyond, where n! would run Div(/)): none
    # presses a button, and the bottom line says why.
    with Pane(calculator, 300, 30, ["--terminal"]) as p:
        grid = p.wait_keypad()
        for label in ("n!", "Div(/)", "Add(+)"):
            col, row = press_cell(grid, KEY[label], "centre")
            p.send(x10(col, row) + x10(col, row, button=3))
        p.wait_for("the hint about X10 reports", lambda s: X10_HINT in screen_text(s).split("\n")[-1])
        # The hint's row is no part of the keypad: a press on it is none. The
        # keypad, whole above the hint, still takes SGR presses: the first
        # red of all is n!'s, whose press came after the X10 ones and the one
        # on the hint's row.
        p.send(sgr(150, 29) + sgr(150, 29, release=True))
        grid = p.wait_keypad(catch_up=False)
        col, row = press_cell(grid, KEY["n!"], "centre")
        p.send(sgr(col, row) + sgr(col, row, release=True))
        face = grid.face(KEY["n!"])
        first = p.replay.until(flash_test(BRIGHT_RED), lambda red, _: red - face or None if red != face else face,
                               FLASH_TIMEOUT, "n! flashing bright red")
        assert first == face, f"a face flashed before n!'s: red on {sorted(first)[:3]}, off its face"
        # The rest of the write that showed it may show no other red.
        p.replay.bound = face
        result = run_dialog(p, ["3"], ["Enter the value of n", "3", "Factorial of n", "6"])
        expect_status(result, 0)
        p.expect_restored(result)


def test_x10_reports_reach_223_columns(calculator):
    # Up to 223 columns X10 names every one (the last as the byte 255): its
    # reports press as SGR ones do, with no hint.
    with Pane(calculator, 223, 30, ["--terminal"]) as p:
        grid = p.wait_keypad()
        col, row = press_cell(grid, KEY["n!"], "last")
        p.send(x10(col, row) + x10(col, row, button=3))
        wait_flash(p, grid, "n!")
        result = run_dialog(p, ["4"], ["Enter the value of n", "4", "Factorial of n", "24"])
        expect_status(result, 0)
        p.expect_restored(result)


# --- Broken mouse reports ------------------------------------------------------

@dataclass
class Broken:
    id: str
    junk: bytes
    together: bool         # in one write with the press after it


BROKEN = [
    Broken(f"{name}_{'together' if together else 'apart'}", junk, together)
    for name, junk in (("x10_cut_off", b"\x1b[M"), ("x10_two_bytes", b"\x1b[M !"),
                       ("sgr_cut_off", b"\x1b[<0;5;5"), ("sgr_out_of_range", b"\x1b[<0;0;0M"),
                       ("x10_out_of_range", b"\x1b[M  !"), ("escape_bracket", b"\x1b["))
    for together in (True, False)
]


@pytest.mark.parametrize("case", BROKEN, ids=[c.id for c in BROKEN])
def test_broken_reports_are_dropped(calculator, case):
    # What cannot be a report presses nothing, ends nothing and swallows
    # nothing: the well-formed press after it runs its button.
    with Pane(calculator, 80, 24, ["--terminal"], term="xterm-256color") as p:
        grid = p.wait_keypad()
        col, row = press_cell(grid, KEY["Sub(-)"], "centre")
        press = sgr(col, row) + sgr(col, row, release=True)
        if case.together:
            p.send(case.junk + press)
        else:
            p.send(case.junk)
            settle(p)
            assert not keypad_faults(p.screen(), grid), "the keypad changed"
            p.send(press)
        wait_flash(p, grid, "Sub(-)")
        result = run_dialog(p, ["7", "2"], ["Enter first number", "7", "Enter second number", "2", "Difference is5"])
        expect_status(result, 0)
        p.expect_restored(result)
