"""When the waiting keypad takes its terminal for lost, on a pseudo-terminal
of its own, and when it must not.

A pseudo-terminal hung up under the waiting keypad: with SIGHUP ignored,
one line and status 1 once reading fails, without spinning on the failed
reads. With SIGHUP, the same or the signal's own end: the kernel wakes the
reader before it sends the signal, and the program may see either first.

A signal that comes while the keypad is being painted: it waits in the
signal pipe until the next wait, which then finds the pipe ready and the
terminal with nothing to read; that terminal is not lost.

The calculator runs straight on the pty, the session's leader, as a program
that a terminal window starts; no tmux is needed.
"""

import fcntl
import os
import pty
import select
import signal
import struct
import subprocess
import termios
import time

import pytest

from terminal_pane import EXIT_TIMEOUT, READY_TIMEOUT


class OnPty:
    """The calculator --terminal on a new pseudo-terminal of cols by rows,
    its standard error in a pipe; self.seen holds what it wrote."""

    def __init__(self, calculator, cols, rows, term, ignore_hup=False):
        self.err_read, err_write = os.pipe()
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "NO_COLOR")}
        env["TERM"] = term
        self.pid, self.master = pty.fork()
        if self.pid == 0:
            try:
                fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
                if ignore_hup:
                    signal.signal(signal.SIGHUP, signal.SIG_IGN)
                os.dup2(err_write, 2)
                os.execve(calculator, [calculator, "--terminal"], env)
            finally:
                os._exit(127)
        os.close(err_write)
        self.seen = b""

    def read_until(self, what, since=0):
        """Reads until what appears in the bytes from offset since on;
        returns where it starts."""
        deadline = time.monotonic() + READY_TIMEOUT
        while (at := self.seen.find(what, since)) < 0:
            assert time.monotonic() < deadline, f"never wrote {what!r}: {self.seen[-200:]!r}"
            ready, _, _ = select.select([self.master], [], [], 0.1)
            if ready:
                try:
                    data = os.read(self.master, 1 << 16)
                except OSError:
                    data = b""
                assert data, f"the calculator ended before writing {what!r}: {self.wait()}"
                self.seen += data
        return at

    def waiting(self):
        """Bytes written and not yet read."""
        count = bytearray(4)
        fcntl.ioctl(self.master, termios.FIONREAD, count)
        return struct.unpack("i", count)[0]

    def resize(self, cols, rows):
        # The kernel sends SIGWINCH to the terminal's foreground group.
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))

    def hang_up(self):
        os.close(self.master)
        self.master = None

    def wait(self):
        """(wait status, standard error, processor seconds) once it ends,
        reading on meanwhile so that it is never held on its output."""
        deadline = time.monotonic() + EXIT_TIMEOUT
        while True:
            done, status, usage = os.wait4(self.pid, os.WNOHANG)
            if done:
                break
            assert time.monotonic() < deadline, "the calculator kept running"
            if self.master is not None and select.select([self.master], [], [], 0.02)[0]:
                try:
                    self.seen += os.read(self.master, 1 << 16)
                except OSError:
                    pass
            else:
                time.sleep(0.02)
        self.pid = None
        return status, os.read(self.err_read, 4096), usage.ru_utime + usage.ru_stime

    def close(self):
        if self.master is not None:
            os.close(self.master)
        if self.pid:
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
        os.close(self.err_read)


@pytest.mark.parametrize("ignore_hup", [False, True], ids=["hangup", "hangup_with_sighup_ignored"])
def test_hangup(calculator, ignore_hup):
    run = OnPty(calculator, 80, 24, "xterm-256color", ignore_hup)
    try:
        run.read_until(b"Complex")
        run.hang_up()
        status, stderr, cpu = run.wait()
    finally:
        run.close()
    assert cpu < 1.0, f"{cpu:.2f} s of processor time: the calculator spun on the dead terminal"
    lost = os.WIFEXITED(status) and os.WEXITSTATUS(status) == 1 and stderr == b"calculator: lost the terminal\n"
    hung_up = os.WIFSIGNALED(status) and os.WTERMSIG(status) == signal.SIGHUP and stderr == b""
    assert lost or (hung_up and not ignore_hup), (
        f"wait status {status:#x} and standard error {stderr!r}, expected status 1 and 'lost the terminal'"
        + ("" if ignore_hup else ", or the end by SIGHUP"))


# Large enough that its repaint (about 140 KB in the terminal type screen,
# which repeats no character by a sequence) cannot fit in what a
# pseudo-terminal holds unread (64 KB and 4 KB in Linux): the calculator is
# inside that repaint until the test reads.
LARGE = (1400, 350)


def test_a_signal_while_painting_is_not_a_lost_terminal(calculator):
    # SIGCONT (as after Ctrl-Z and fg) asks for a whole repaint, which
    # begins by clearing the screen, and no resize (which curses would give
    # as a key).
    clear = subprocess.run(["tput", "-T", "screen", "clear"], capture_output=True, check=True).stdout
    run = OnPty(calculator, 80, 24, "screen")
    try:
        since = run.read_until(b"Complex")
        run.resize(*LARGE)
        deadline = time.monotonic() + READY_TIMEOUT
        while run.waiting() < 2048:
            assert time.monotonic() < deadline, "the keypad was not painted again at its new size"
            time.sleep(0.01)
        # Inside the repaint, held on its output: the signal waits in the
        # pipe for the next wait.
        os.kill(run.pid, signal.SIGCONT)
        resized = run.read_until(clear, since)
        redrawn = run.read_until(clear, resized + 1)
        # A terminal taken for lost would end the run once that repaint is
        # out; another one shows that it goes on.
        os.kill(run.pid, signal.SIGCONT)
        run.read_until(clear, redrawn + 1)
        os.write(run.master, b"\x1b")
        status, stderr, _ = run.wait()
    finally:
        run.close()
    assert os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0 and stderr == b"", (
        f"wait status {status:#x} and standard error {stderr!r} after Escape, expected status 0 and nothing")
