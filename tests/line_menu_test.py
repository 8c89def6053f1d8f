"""The line menu, on a terminal that cannot place its cursor.

On a real terminal (a pty) whose type is dumb, with no display, the
calculator offers its buttons as a numbered list written to the terminal
and reads one line back: a number or a label, in any case. Standard output
(here a pipe) carries the dialog's bytes alone, the very bytes of a press on
that button. A reply that names no button is asked again with one short
line; the end of input ends the run as a press between buttons does. The
terminal never sees an escape sequence: no cursor motion, colour or redraw.
"""

import fcntl
import os
import re
import select
import signal
import struct
import subprocess
import termios
import time

import pytest

import keypad

KEYS = keypad.load()
PROMPT = b"Button (a number or a label): "
AGAIN = b"No such button; a number from 1 to 36 or a label: "
TIMEOUT = 10.0


class Terminal:
    """The calculator on a pty of its own (its controlling terminal, and
    its standard input and error), standard output a pipe."""

    def __init__(self, program, args=(), term="dumb", output_to_terminal=False, size=(24, 80),
                 errors_apart=False, ignore_hangup=False, carriage_return_kept=False):
        self.master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", *size, 0, 0))
        if carriage_return_kept:
            # Enter's carriage return no longer made a line feed (stty -icrnl).
            modes = termios.tcgetattr(slave)
            modes[0] &= ~termios.ICRNL
            termios.tcsetattr(slave, termios.TCSANOW, modes)
        env = keypad.plain_environment()
        env["TERM"] = term

        def controlling():
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)
            if ignore_hangup:
                signal.signal(signal.SIGHUP, signal.SIG_IGN)

        self.proc = subprocess.Popen([program, *args], stdin=slave,
                                     stdout=slave if output_to_terminal else subprocess.PIPE,
                                     stderr=subprocess.PIPE if errors_apart else slave,
                                     env=env, preexec_fn=controlling)
        os.close(slave)
        self.screen = b""

    def read_until(self, text):
        deadline = time.monotonic() + TIMEOUT
        while text not in self.screen:
            left = deadline - time.monotonic()
            assert left > 0, f"the terminal never showed {text!r}: {self.screen!r}"
            ready, _, _ = select.select([self.master], [], [], left)
            if ready:
                try:
                    self.screen += os.read(self.master, 4096)
                except OSError:
                    break
        assert text in self.screen, f"the terminal never showed {text!r}: {self.screen!r}"

    def type(self, text):
        os.write(self.master, text)

    def finish(self):
        out, _ = self.proc.communicate(timeout=TIMEOUT)
        # What the terminal was sent after the last read.
        while select.select([self.master], [], [], 0)[0]:
            try:
                chunk = os.read(self.master, 4096)
            except OSError:
                break
            if not chunk:
                break
            self.screen += chunk
        os.close(self.master)
        return self.proc.returncode, out


def pressed(calculator, label, data):
    done = subprocess.run([calculator, "--press", label], input=data, capture_output=True, timeout=TIMEOUT,
                          env={k: v for k, v in os.environ.items() if k != "DISPLAY"})
    return done.returncode, done.stdout


def menu_lines(screen):
    """The lines of the list on the terminal, from its heading to the
    question."""
    start = screen.index(b"The buttons:\r\n")
    return screen[start:screen.index(PROMPT, start)].decode().split("\r\n")[1:-1]


def expect_menu(screen):
    """Every button, numbered from 1 in the keypad table's order, read
    across the lines; entries of a line apart by two blanks or more."""
    entries = [tuple(m.groups()) for line in menu_lines(screen)
               for m in re.finditer(r" *(\d+) (\S+(?: \S+)*)", line)]
    assert entries == [(str(n), k.label) for n, k in enumerate(KEYS, 1)], \
        f"the list of buttons is not on the terminal: {screen!r}"


REPLIES = [
    pytest.param(b"10\n", "x^n", id="a number"),
    pytest.param(b"X^N\n", "x^n", id="a label in another case"),
    pytest.param(b"  quad eqn \n", "Quad Eqn", id="a label with blanks around"),
    pytest.param(b"36\n", "nCr", id="the last number"),
]


@pytest.mark.parametrize("reply, label", REPLIES)
def test_a_reply_runs_its_button(calculator, reply, label):
    t = Terminal(calculator)
    t.read_until(PROMPT)
    expect_menu(t.screen)
    t.type(reply)
    t.type(b"2\n3\n1\n1\n")
    status, out = t.finish()
    assert (status, out) == pressed(calculator, label, b"2\n3\n1\n1\n")
    assert b"\x1b" not in t.screen, "an escape sequence reached the terminal"
    assert out and out not in t.screen, "the dialog went to the terminal, not to standard output"


def test_a_bad_reply_is_asked_again(calculator):
    t = Terminal(calculator, ["--line"])
    t.read_until(PROMPT)
    t.type(b"bogus\n")
    t.read_until(AGAIN)
    t.type(b"0\n")
    t.read_until(AGAIN + b"0\r\n" + AGAIN)
    t.type(b"ln\n1\n")
    status, out = t.finish()
    assert (status, out) == pressed(calculator, "ln", b"1\n")
    assert t.screen.count(PROMPT) == 1, "the whole list was written again"


def test_the_end_of_input_presses_nothing(calculator):
    t = Terminal(calculator)
    t.read_until(PROMPT)
    # Ctrl-D on an empty line: the end of input on a terminal.
    t.type(b"\x04")
    assert t.finish() == (0, b"")


def test_a_reply_cut_short_by_the_end_of_input(calculator):
    # Ctrl-D after some letters hands them over without a line end: they are
    # a reply like any other (here one that names no button), and what
    # follows starts a line of its own; one Ctrl-D on the empty line after
    # it then ends the run.
    t = Terminal(calculator)
    t.read_until(PROMPT)
    t.type(b"Tab\x04")
    t.read_until(PROMPT + b"Tab\r\n" + AGAIN)
    t.type(b"\x04")
    assert t.finish() == (0, b"")
    assert t.screen.endswith(AGAIN + b"\r\n"), "the end of input left the terminal inside a line"


def test_a_button_named_by_a_reply_cut_short(calculator):
    t = Terminal(calculator)
    t.read_until(PROMPT)
    t.type(b"ln\x04")
    t.read_until(PROMPT + b"ln\r\n")
    t.type(b"1\n")
    status, out = t.finish()
    assert (status, out) == pressed(calculator, "ln", b"1\n")


def test_a_carriage_return_ends_no_label(calculator):
    # On a terminal that hands over Enter's carriage return as it is.
    t = Terminal(calculator, carriage_return_kept=True)
    t.read_until(PROMPT)
    t.type(b"Add(+)\r\n2\n3\n")
    status, out = t.finish()
    assert (status, out) == pressed(calculator, "Add(+)", b"2\n3\n")


@pytest.mark.parametrize("rows, columns", [(24, 80), (24, 70), (40, 40), (40, 20)])
def test_the_list_fits_the_terminal(calculator, rows, columns):
    # In three columns where they fit, fewer where they do not: on a
    # terminal of 24 lines the heading, the list and the question all show.
    t = Terminal(calculator, size=(rows, columns))
    t.read_until(PROMPT)
    expect_menu(t.screen)
    lines = menu_lines(t.screen)
    assert all(len(line) <= columns for line in lines), f"a line is wider than {columns} columns: {lines}"
    if columns >= 70:
        assert len(lines) + 2 <= rows, f"{len(lines)} lines of buttons do not fit {rows} lines with the rest"
    t.type(b"\x04")
    assert t.finish() == (0, b"")


def test_a_hang_up_while_the_list_waits_is_a_lost_terminal(calculator):
    # With SIGHUP ignored (under nohup) the read fails instead: that is no
    # end of input, and the run ends as the keypad's does.
    t = Terminal(calculator, errors_apart=True, ignore_hangup=True)
    t.read_until(PROMPT)
    os.close(t.master)
    out, err = t.proc.communicate(timeout=TIMEOUT)
    assert (t.proc.returncode, out, err) == (1, b"", b"calculator: lost the terminal\n")


def test_chosen_only_on_a_terminal_that_cannot_place_its_cursor(calculator):
    # On a terminal that can, the keypad is drawn there instead (alternate
    # screen and all), and no list is written.
    t = Terminal(calculator, term="xterm", output_to_terminal=True)
    t.read_until(b"\x1b[?1049h")
    # Keys typed before the keypad is drawn do not count: Escape once it is.
    t.read_until(b"Complex")
    assert PROMPT not in t.screen
    t.type(b"\x1b")
    status, _ = t.finish()
    assert status == 0
