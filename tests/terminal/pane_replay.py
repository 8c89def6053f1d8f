"""Every screen a tmux pane showed, in order, for the tests that must see a
state that lasts only a moment (the pressed face's flash).

A Recorder is a tmux control-mode client attached to the pane's session
before the program in it starts: tmux writes it the pane's output as it
reads it, and the window's resizes, in the one order in which tmux itself
took them. A Replay feeds that output byte by byte through a terminal
emulator (python3-pyte) of the pane's size, resized where tmux resized, and
so passes through every state the screen went through, where polling
capture-pane sees only those it happens to sample.
"""

import re
import subprocess
import threading
import time

import pyte

import terminal_pane

OCTAL = re.compile(rb"\\([0-7]{3})")
LAYOUT_SIZE = re.compile(r",(\d+)x(\d+),")


class Recorder:
    """tmux -C attached to the session: its lines, as they come."""

    def __init__(self, tmux_command, session, timeout):
        # The lines, and when each was read (no earlier than tmux wrote it).
        self.lines, self.times, self.done = [], [], False
        self.changed = threading.Condition()
        self.process = subprocess.Popen([*tmux_command, "-C", "attach", "-t", session], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()
        # Attached once tmux says which session the client is in.
        self.wait(lambda: any(line.startswith(b"%session-changed") for line in self.lines), timeout,
                  "tmux's control client did not attach")

    def read(self):
        for line in self.process.stdout:
            with self.changed:
                self.lines.append(line.rstrip(b"\n"))
                self.times.append(time.monotonic())
                self.changed.notify_all()
        with self.changed:
            self.done = True
            self.changed.notify_all()

    def wait(self, test, timeout, what):
        deadline = time.monotonic() + timeout
        with self.changed:
            while not test():
                left = deadline - time.monotonic()
                assert left > 0 and not self.done, what
                self.changed.wait(left)

    def mark(self):
        """Where the record stands now."""
        with self.changed:
            return len(self.lines)

    def wait_output(self, pane, mark, timeout, what):
        """Waits until the pane's output is recorded past mark; returns when
        the first such line was read."""
        prefix = b"%output " + pane.encode() + b" "
        found = []

        def output():
            found[:] = [i for i in range(mark, len(self.lines)) if self.lines[i].startswith(prefix)][:1]
            return bool(found)

        self.wait(output, timeout, what)
        with self.changed:
            return self.times[found[0]]

    def command(self, words):
        """Runs a tmux command through the control client: at once, with no
        program to start."""
        self.process.stdin.write(" ".join(words).encode() + b"\n")
        self.process.stdin.flush()

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        self.reader.join(timeout=5)
        self.process.stdin.close()
        self.process.stdout.close()


class Screen(pyte.Screen):
    """pyte's screen with colours kept as the terminal's colour numbers (as
    terminal_pane.Cell has them), the repeat of the last character (REP,
    which ncurses uses where the terminal type has it), and the alternate
    screen's end noted."""

    def __init__(self, columns, lines):
        self.last_char, self.left_alternate = " ", False
        super().__init__(columns, lines)
        self.sgr = {"reverse": False, "bold": False, "fg": None, "bg": None}

    def reset(self):
        super().reset()
        self.sgr = {"reverse": False, "bold": False, "fg": None, "bg": None}

    def draw(self, data):
        if data:
            self.last_char = data[-1]
        super().draw(data)

    def repeat_character(self, count=1, **_):
        self.draw(self.last_char * max(1, count))

    def select_graphic_rendition(self, *attrs, private=False):
        if private:
            return
        apply_sgr = terminal_pane.apply_sgr
        apply_sgr(self.sgr, list(attrs) or [0])
        self.cursor.attrs = self.cursor.attrs._replace(
            reverse=self.sgr["reverse"], bold=self.sgr["bold"], fg=self.sgr["fg"], bg=self.sgr["bg"])

    def reset_mode(self, *modes, **kwargs):
        if kwargs.get("private") and (1049 in modes or 47 in modes or 1047 in modes):
            self.left_alternate = True
        super().reset_mode(*modes, **kwargs)

    def cell(self, col, row):
        char = self.buffer[row][col]
        fg = None if char.fg == "default" else char.fg
        bg = None if char.bg == "default" else char.bg
        return terminal_pane.Cell(char.data or " ", bool(char.reverse), bool(char.bold), fg, bg)

    def cells(self):
        return [[self.cell(c, r) for c in range(self.columns)] for r in range(self.lines)]


class Stream(pyte.ByteStream):
    csi = dict(pyte.ByteStream.csi, b="repeat_character")


class Replay:
    """The recorded output of one pane (id like %0) of one window (@0),
    replayed state by state from where the last wait left off."""

    def __init__(self, recorder, pane, window, cols, rows):
        self.recorder, self.pane, self.window = recorder, pane, window
        self.screen = Screen(cols, rows)
        self.stream = Stream(self.screen)
        self.line = 0            # the next recorder line to take
        self.data, self.at = b"", 0    # the output line being fed, and where in it
        self.cell_test = None
        self.matching = set()    # the cells that pass cell_test
        # After a match: the cells it showed, which no later state of the
        # same output line may go beyond (what the rest of that write drew).
        self.bound = None

    def watch(self, cell_test):
        if cell_test is not self.cell_test:
            self.cell_test = cell_test
            self.screen.dirty.clear()
            self.matching = {(c, r) for r in range(self.screen.lines) for c in range(self.screen.columns)
                             if cell_test(self.screen.cell(c, r))}

    def update(self):
        for r in self.screen.dirty:
            if r >= self.screen.lines:
                continue
            self.matching -= {cell for cell in self.matching if cell[1] == r}
            self.matching |= {(c, r) for c in range(self.screen.columns) if self.cell_test(self.screen.cell(c, r))}
        self.screen.dirty.clear()
        self.matching = {(c, r) for c, r in self.matching if c < self.screen.columns and r < self.screen.lines}
        if self.bound is not None:
            assert self.matching <= self.bound, (
                f"the same write went on to show cells beyond the {len(self.bound)} matched, e.g. "
                f"{sorted(self.matching - self.bound)[:3]}")

    def take_line(self):
        """Takes the next recorded line: output to feed, or a resize; False
        when none is there yet."""
        with self.recorder.changed:
            if self.line >= len(self.recorder.lines):
                return False
            line = self.recorder.lines[self.line]
        self.line += 1
        words = line.split(b" ", 2)
        if words[0] == b"%output" and words[1].decode() == self.pane:
            self.data = OCTAL.sub(lambda m: bytes([int(m.group(1), 8)]), words[2] if len(words) > 2 else b"")
            self.at = 0
        elif words[0] == b"%layout-change" and words[1].decode() == self.window:
            cols, rows = map(int, LAYOUT_SIZE.search(line.decode()).groups())
            self.screen.resize(rows, cols)
            self.screen.dirty.update(range(rows))
            if self.cell_test:
                self.update()
        return True

    def until(self, cell_test, done, timeout, what):
        """Feeds the output, one byte at a time, until done(matching cells,
        screen) gives something other than None, and returns that; every
        state since the last call is tried."""
        self.watch(cell_test)
        deadline = time.monotonic() + timeout
        while True:
            while self.at < len(self.data):
                self.stream.feed(self.data[self.at:self.at + 1])
                self.at += 1
                if self.screen.dirty:
                    self.update()
                outcome = done(self.matching, self.screen)
                if outcome is not None:
                    return outcome
            # The end of a write as tmux read it: the match's bound ends.
            self.bound = None
            if not self.take_line():
                left = deadline - time.monotonic()
                assert left > 0 and not self.recorder.done, f"the screen never showed {what}:\n" + "\n".join(
                    "".join(c.ch for c in row) for row in self.screen.cells())
                with self.recorder.changed:
                    if self.line >= len(self.recorder.lines) and not self.recorder.done:
                        self.recorder.changed.wait(min(left, 1.0))

    def catch_up(self):
        """Feeds every line recorded so far, so that a wait that follows
        replays only what comes after it (and reaches it as it comes)."""
        self.drain()
        while self.take_line():
            self.stream.feed(self.data[self.at:])
            self.at = len(self.data)
        if self.cell_test:
            self.update()

    def drain(self):
        """Feeds the rest of the write in which the last match came, so that
        its bound is checked to the end."""
        while self.bound is not None and self.at < len(self.data):
            self.stream.feed(self.data[self.at:self.at + 1])
            self.at += 1
            if self.screen.dirty:
                self.update()
        self.bound = None
