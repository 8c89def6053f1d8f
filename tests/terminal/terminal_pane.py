"""The keypad drawn in a terminal, as the terminal tests see it: the grid of
cells the keypad takes, the screen read back from tmux with its colours, and
a pane of a private tmux server that runs the calculator under
run_watched.py. What goes wrong fails an assert with a message.
"""

import json
import os
import re
import shlex
import subprocess
import sys
import tempfile
import time
from typing import NamedTuple

import keypad

try:
    import pane_replay
except ImportError:        # python3-pyte missing
    pane_replay = None

HERE = os.path.dirname(os.path.abspath(__file__))

RUN_WATCHED = os.path.join(HERE, "run_watched.py")
CANVAS = (500, 700)            # the keypad's own units, which the cells map back to
# Waits for what must come: guards against a hang, long enough for a
# sanitizer build on a machine loaded many times over, never a measure.
READY_TIMEOUT = EXIT_TIMEOUT = 60.0
# How long a wait for a flash that must come may take: a guard against a
# hang, not a measure (every state is replayed, however late it is read).
FLASH_TIMEOUT = 60.0
# tmux's flags of a pane's terminal modes, compared with those of a pane that
# never ran the calculator.
FLAGS = ["alternate_on", "cursor_flag", "insert_flag", "keypad_cursor_flag", "keypad_flag", "mouse_all_flag",
         "mouse_any_flag", "mouse_button_flag", "mouse_sgr_flag", "mouse_standard_flag", "mouse_utf8_flag",
         "origin_flag", "wrap_flag"]
BRIGHT_RED, RED = 9, 1

# The keypad in hit-test order, and by label.
KEYS = keypad.load()
KEY = {k.label: k for k in KEYS}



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
    reverse: bool = False
    bold: bool = False
    fg: object = None
    bg: object = None

    @property
    def style(self):
        return (self.reverse, self.bold, self.fg, self.bg)


SGR = re.compile(r"\x1b\[([0-9;:]*)m|\x1b\[[0-9;?]*[A-Za-z]|\x1b[()][0-9A-B]|(.)", re.S)


def apply_sgr(state, ps):
    """Changes state (reverse, bold, fg, bg) as the SGR parameters ps do."""
    i = 0
    while i < len(ps):
        p = ps[i]
        if p == 0:
            state.update(reverse=False, bold=False, fg=None, bg=None)
        elif p == 1:
            state["bold"] = True
        elif p == 22:
            state["bold"] = False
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


def parse_screen(text, cols, rows):
    """capture-pane -p -e output as rows of cells."""
    state = {"reverse": False, "bold": False, "fg": None, "bg": None}
    screen = []
    for line in (text.split("\n") + [""] * rows)[:rows]:
        row = []
        for m in SGR.finditer(line):
            if m.group(1) is not None:
                params = m.group(1)
                apply_sgr(state, [int(p) if p else 0 for p in re.split("[;:]", params)] if params else [0])
            elif m.group(2) is not None:
                row.append(Cell(m.group(2), **state))
        row = row[:cols] + [Cell(" ")] * (cols - len(row))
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
    assert kmous in (b"\x1b[<", b"\x1b[M"), f"{term}: unexpected kmous {kmous!r}"
    return "sgr" if kmous == b"\x1b[<" else "x10"


# --- A tmux pane with the calculator in it ------------------------------------

class Pane:
    """A private tmux server whose one pane, cols by rows, runs the
    calculator (without a display, unless one is given) under
    run_watched.py, or an interactive bash when shell is true. A second window keeps the flags of a pane that
    never ran it. env: more variables in the calculator's environment."""

    def __init__(self, calculator, cols, rows, args=(), term="tmux-256color", shell=False, terminfo=None,
                 display=None, env=None):
        self.calculator, self.cols, self.rows = calculator, cols, rows
        self.args, self.term, self.shell = list(args), term, shell
        self.env = dict(env or {})
        if terminfo:
            self.env["TERMINFO"] = terminfo
        self.display = ["DISPLAY=" + display] if display else ["-u", "DISPLAY"]

    def __enter__(self):
        if pane_replay is None:
            import pytest
            pytest.skip("the screens of a tmux pane replayed, python3-pyte not installed (Debian package python3-pyte)")
        self.tmp = tempfile.TemporaryDirectory()
        self.socket = os.path.join(self.tmp.name, "tmux")
        self.result_path = os.path.join(self.tmp.name, "result")
        config = os.path.join(self.tmp.name, "tmux.conf")
        with open(config, "w") as f:
            f.write("set -g remain-on-exit on\nset -g status off\n")
        self.config = config
        self.recorder = None
        try:
            command = self.command()
            if self.shell:
                command = "env -u DISPLAY PS1='$ ' bash --norc --noprofile -i"
            # The program starts once the recorder listens, so that it hears
            # every byte the program writes.
            gate = shlex.join(["tmux", "-S", self.socket, "wait-for", "calc-go"])
            self.tmux("new-session", "-d", "-x", str(self.cols), "-y", str(self.rows), "-s", "calc",
                      f"{gate}; exec {command}")
            self.tmux("new-window", "-d", "-t", "calc:9", "sleep 1000")
            self.expect_size(self.cols, self.rows)
            self.recorder = pane_replay.Recorder(["tmux", "-S", self.socket, "-f", self.config], "calc",
                                                 READY_TIMEOUT)
            pane, window = self.tmux("display-message", "-p", "-t", "calc:0", "#{pane_id} #{window_id}").split()
            self.replay = pane_replay.Replay(self.recorder, pane, window, self.cols, self.rows)
            self.tmux("wait-for", "-S", "calc-go")
        except BaseException:
            self.__exit__()
            raise
        return self

    def command(self):
        program = ["env", *self.display, f"TERM={self.term}", *(f"{k}={v}" for k, v in self.env.items()),
                   sys.executable, RUN_WATCHED, self.result_path, self.calculator, *self.args]
        return shlex.join(program)

    def __exit__(self, *exc):
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], capture_output=True)
        if self.recorder:
            self.recorder.stop()
        self.tmp.cleanup()
        return False

    def tmux(self, *args):
        done = subprocess.run(["tmux", "-S", self.socket, "-f", self.config, *args], capture_output=True,
                              text=True, timeout=30)
        assert done.returncode == 0, f"tmux {' '.join(args)}: {done.stderr.strip()}"
        return done.stdout

    def expect_size(self, cols, rows):
        size = self.tmux("display-message", "-p", "-t", "calc:0", "#{window_width}x#{window_height}").strip()
        assert size == f"{cols}x{rows}", f"the pane is {size}, expected {cols}x{rows}"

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

    def cursor(self):
        """(column, row, shown) of the terminal's cursor."""
        x, y, shown = self.tmux("display-message", "-p", "-t", "calc:0",
                                "#{cursor_x} #{cursor_y} #{cursor_flag}").split()
        return int(x), int(y), shown == "1"

    def flags(self, window="calc:0"):
        values = self.tmux("display-message", "-p", "-t", window, " ".join("#{%s}" % f for f in FLAGS)).split()
        return dict(zip(FLAGS, values))

    def running(self):
        return not os.path.exists(self.result_path)

    def result(self, timeout=EXIT_TIMEOUT):
        deadline = time.monotonic() + timeout
        while self.running():
            assert time.monotonic() < deadline, (f"the calculator was still running after {timeout} s:\n"
                                                 + "\n".join(self.lines()))
            time.sleep(0.02)
        with open(self.result_path) as f:
            result = json.load(f)
        # The checks of the last flash seen go on to the end of its write.
        self.replay.drain()
        return result

    def pid(self):
        deadline = time.monotonic() + READY_TIMEOUT
        while not os.path.exists(self.result_path + ".pid"):
            assert time.monotonic() < deadline, "the calculator did not start"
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
                raise AssertionError(f"the screen never showed {what}:\n{screen_text(screen)}")
            if not self.shell and not self.running():
                raise AssertionError(f"the calculator ended while waiting for {what}: {self.result()}\n"
                              + screen_text(screen))
            time.sleep(0.02)

    def wait_flash(self, what, face, colours=BRIGHT_RED, or_left=False):
        """Waits until exactly the cells of face (a set, empty for none) show
        in colours (see flash_test), in the first state after the last
        wait's that shows them: every state the screen went through is
        replayed, so that a flash cannot pass unseen. The rest of the same
        write may show no other such cell. Returns True; with or_left,
        False when the keypad's screen was left first."""
        face = set(face)

        def done(matching, screen):
            if matching == face:
                self.replay.bound = face
                return True
            return False if or_left and screen.left_alternate else None

        return self.replay.until(flash_test(colours), done, FLASH_TIMEOUT, what)

    def first_reaction(self, what, colours=BRIGHT_RED):
        """Replays the pane from the keypad waiting with its cursor hidden
        to the first state that shows the cursor (a key's focus) or a cell
        in colours (a flash): "the focus" or "a flash". Input that must
        change nothing, followed by a Tab, has all been taken by the time
        the Tab's focus shows, whatever the machine's speed."""
        self.replay.until(flash_test(colours), lambda red, screen: True if screen.cursor.hidden else None,
                          READY_TIMEOUT, "the keypad's hidden cursor")
        return self.replay.until(flash_test(colours),
                                 lambda red, screen: "a flash" if red else "the focus" if not screen.cursor.hidden
                                 else None, FLASH_TIMEOUT, what)

    def wait_keypad(self, full=True, catch_up=True):
        """Waits until the keypad is drawn; returns its grid. full: on the
        whole terminal. catch_up: the replay brought up to now, so that a
        wait for a flash after it reaches the flash as tmux reports it (a
        release or a resize that must follow the red follows it closely),
        not after replaying the keypad's drawing."""
        found = {}

        def drawn(screen):
            grid = Grid(self.cols, self.rows) if full else find_grid(screen, self.cols, self.rows)
            found["faults"] = keypad_faults(screen, grid) if grid else ["no grid fits the painted faces"]
            found["grid"] = grid
            return not found["faults"]

        try:
            self.wait_for("the keypad", drawn)
        except AssertionError as e:
            raise AssertionError(f"{e}\n" + "\n".join(found.get("faults", [])))
        if catch_up:
            self.replay.catch_up()
        return found["grid"]

    def wait_text(self, text):
        deadline = time.monotonic() + EXIT_TIMEOUT
        while text not in "\n".join(self.lines()):
            assert time.monotonic() < deadline, f"the screen never showed {text!r}:\n" + "\n".join(self.lines())
            time.sleep(0.02)

    def type(self, text):
        self.tmux("send-keys", "-t", "calc:0", "-l", text)

    def keys(self, *names):
        self.tmux("send-keys", "-t", "calc:0", *names)

    def protocol(self):
        return mouse_protocol(self.term, dict(os.environ, **self.env))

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

    def press_then_release(self, col, row, delay=0.0):
        """A press, then its release in a later write: sent the moment the
        program's first output after the press (the flash beginning) is
        read, or delay seconds after that, through tmux's control client so
        that no program start comes between; the keypad waits for a release
        only a second past its flash. Returns when the flash's first output
        was read."""
        mark = self.recorder.mark()
        self.mouse(col, row)
        seen = self.recorder.wait_output(self.replay.pane, mark, FLASH_TIMEOUT, "the keypad never answered the press")
        time.sleep(max(0.0, seen + delay - time.monotonic()))
        self.recorder.command(["send-keys", "-t", "calc:0", "-H",
                               *(f"{b:02x}" for b in self.report(col, row, release=True))])
        return seen

    def press_and_release(self, col, row):
        """A press and its release in two writes, the one straight after
        the other: two commands of one tmux command line, with no program
        to start between them."""
        press, release = self.report(col, row), self.report(col, row, release=True)
        self.tmux("send-keys", "-t", "calc:0", "-H", *(f"{b:02x}" for b in press), ";",
                  "send-keys", "-t", "calc:0", "-H", *(f"{b:02x}" for b in release))

    def click(self, col, row):
        """A press and its release in one write, as a quick click arrives."""
        self.send(self.report(col, row) + self.report(col, row, release=True))

    def expect_restored(self, result):
        """The terminal as it was: stty's settings, tmux's mode flags."""
        assert result["stty_before"] == result["stty_after"], \
            f"stty settings changed: {result['stty_before']} -> {result['stty_after']}"
        flags, fresh = self.flags(), self.flags("calc:9")
        assert flags == fresh, ("terminal modes left changed: "
                                + ", ".join(f"{f} {flags[f]} (not {fresh[f]})" for f in FLAGS if flags[f] != fresh[f]))


def expect_status(result, status, stderr=""):
    assert result["status"] == status and result["stderr"] == stderr, (
        f"expected status {status} and standard error {stderr!r}, got {result['status']} and "
        f"{result['stderr']!r}")


def flash_test(colours):
    if colours == "reverse":
        return lambda cell: cell.reverse
    return lambda cell: cell.bg == colours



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
        assert on_edge, f"no cell of {key.label} has its point on the {where} edge"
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
    assert p.lines() == transcript, f"the screen shows {p.lines()}, expected {transcript}"
    return result
