"""The console on a real terminal (a pty), as a person types at it.

"Linear Eqn" with two equations, the coefficients typed one row at a time:
the table is read as it is typed, and each prompt is on the screen before
the reply to it is typed.

"Matrix", choice 3, a 1 by 1 product: each prompt must be on the screen
before the program waits for the reply to it (the prompts after the menu
end without a line end, so only the flush before each read shows them);
the replies are typed one line at a time, after the prompt they answer.
After the product the program must wait for a fresh key press from the
terminal (the terminal switched to reading single keys), not take the end
of the last typed line as the key; a key then ends it with status 0.

"Sub(-)" with "5" and two Ctrl-D: the end of input, once seen, is not
waited for again; the second number is 0.

Every wait is for something to appear, with a deadline; none is a fixed
sleep.
"""

import os
import select
import subprocess
import termios
import time

import pytest

import keypad

DEADLINE = 20  # seconds for anything to appear


class Terminal:
    def __init__(self, binary, click):
        self.master, slave = os.openpty()
        env = dict(os.environ, KEYPAD_CLICK=click)
        env.pop("KEYPAD_LOG", None)
        self.proc = subprocess.Popen([binary], stdin=slave, stdout=slave, stderr=slave, env=env,
                                     start_new_session=True)
        os.close(slave)
        self.screen = b""
        self.seen = 0  # what expect has matched so far

    def read_some(self, until):
        ready, _, _ = select.select([self.master], [], [], max(0.0, until - time.monotonic()))
        if not ready:
            return False
        try:
            data = os.read(self.master, 4096)
        except OSError:  # the program has ended and closed the terminal
            data = b""
        self.screen += data
        return bool(data)

    def expect(self, text):
        """Waits until text appears after what was matched before."""
        until = time.monotonic() + DEADLINE
        while True:
            at = self.screen.find(text, self.seen)
            if at >= 0:
                self.seen = at + len(text)
                return
            if time.monotonic() > until or (not self.read_some(until) and self.proc.poll() is not None):
                raise AssertionError(f"waited for {text!r}; the screen shows {self.screen!r}")

    def type(self, text):
        os.write(self.master, text)

    def wait_for_single_keys(self):
        """Waits until the terminal reads single keys (no line editing), or
        the program ends, whichever comes first; True for the first."""
        until = time.monotonic() + DEADLINE
        while time.monotonic() < until:
            if not termios.tcgetattr(self.master)[3] & termios.ICANON:
                return True
            if self.proc.poll() is not None:
                return False
            self.read_some(min(until, time.monotonic() + 0.01))
        return False

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()
        os.close(self.master)


@pytest.fixture
def terminal(calculator_scripted):
    """Opens the calculator on a terminal of its own, pressing the button
    with the given label; closed after the test."""
    opened = []

    def open_on(label):
        x, y = keypad.by_label(keypad.load(), label).centre
        opened.append(Terminal(calculator_scripted, f"{x},{y}"))
        return opened[-1]
    yield open_on
    for t in opened:
        t.close()


def test_linear_eqn_typed_row_by_row(terminal):
    t = terminal("Linear Eqn")
    t.expect(b"Enter the number of equations involved\r\n")
    t.type(b"2\n")
    t.expect(b"Give the coefficient matrix of the simultaneous linear equations\r\n")
    t.type(b"1 2\n")
    t.expect(b"1 2\r\n")  # the echo of the first row
    t.type(b"3 4\n")
    t.expect(b"Guve the constant matrix\r\n")
    t.type(b"5 6\n")
    t.expect(b"1 2  5\r\n0 1  4.5\r\nX[0] is: -4\r\nX[1] is: 4.5\r\n")
    assert t.proc.wait(timeout=DEADLINE) == 0


def test_matrix_product_then_a_fresh_key(terminal):
    t = terminal("Matrix")
    t.expect(b"Give choice 1.Addition 2.Subtraction 3.Multiplication\r\n")
    t.type(b"3\n")
    t.expect(b"Enter rows and columns of first matrix:")
    t.type(b"1 1\n")
    t.expect(b"Enter rows and columns of second matrix:")
    t.type(b"1 1\n")
    t.expect(b"\r\nEnter first matrix:\r\n")
    t.type(b"6\n")
    t.expect(b"\r\nEnter second matrix:\r\n")
    t.type(b"7\n")
    t.expect(b"\r\nThe new matrix is:\r\n42 \r\n")
    assert t.wait_for_single_keys(), ("the program did not wait for a key press on the terminal "
                                      f"(status {t.proc.poll()}, screen {t.screen!r})")
    t.type(b"k")
    assert t.proc.wait(timeout=DEADLINE) == 0, "status after the key press"
    while t.read_some(time.monotonic() + 0.5):
        pass
    assert not t.screen[t.seen:], "wrote after the key press"


def test_the_end_of_input_is_not_asked_for_again(terminal):
    # Ctrl-D after "5" hands the 5 over; the Ctrl-D after it is the end of
    # input, and the reads after it take nothing more from the terminal:
    # the second number is 0 without another Ctrl-D.
    t = terminal("Sub(-)")
    t.expect(b"Enter first number\r\n")
    t.type(b"5\x04\x04")
    t.expect(b"Enter second number\r\nDifference is5")
    assert t.proc.wait(timeout=DEADLINE) == 0
