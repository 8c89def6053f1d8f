"""The Matrix dialog's key wait on a real terminal (a pty).

The scripted calculator runs as the foreground job of a small job-control
shell on the pty, presses "Matrix" and multiplies two 1 by 1 matrices typed on
the terminal; then it waits for a key, with line editing and echo off. The
checks:

- one key, without Enter, ends the wait and the run (status 0), also when
  the dialog's input ended (Ctrl-D) before the wait;
- Ctrl-C, Ctrl-\\, SIGTERM and SIGHUP end the run by that signal, as if there
  were no handler (a shell reports 128 + its number);
- Ctrl-Z stops the run with the terminal as it was; after SIGCONT the wait
  has the terminal again and takes one key, also when the run was stopped by
  SIGSTOP and the terminal set back meanwhile; a second Ctrl-Z after that
  stops it with the terminal as it was again;
- without job control (sh -c), where the kernel discards the stop, Ctrl-Z
  leaves the wait with the terminal, and Ctrl-C still ends the run;
- a signal ignored when the program starts (SIGHUP under nohup) stays
  ignored;
- a terminal hung up under the wait ends the run with "calculator: lost the
  terminal" and status 1, as a hang-up under the keypad does;
- with the accuracy report, the report is on standard error before the wait
  takes the terminal, and stays there whether a key or Ctrl-C ends it;

and after every run the terminal's modes are exactly what they were before,
and nothing else is on standard error.

The shell is a forked child of this script on the pty's far side: with job
control it puts the calculator in a process group of its own and makes that
the terminal's foreground group, as interactive shells do; it waits for the
calculator (stops included) and reports each event, with the terminal's
modes at that moment, on a pipe. It outlives a hang-up of the terminal
(SIGHUP ignored, which the calculator does not inherit), and does not pass
the hang-up on to the calculator, which has only its reads to tell.
"""

import json
import os
import pty
import resource
import select
import signal
import termios
import time
from typing import Callable, NamedTuple

import pytest

import keypad
from procfs import blocked_in, switches

TIMEOUT = 10.0
PRODUCT_INPUT = b"3\n1 1\n1 1\n2\n3\n"
PRODUCT_SHOWN = b"The new matrix is:\r\n6 \r\n"


FIELDS = ("iflag", "oflag", "cflag", "lflag", "ispeed", "ospeed", "cc")
LOCAL_FLAGS = {name: getattr(termios, name) for name in ("ICANON", "ECHO", "ECHOE", "ECHOK", "ISIG", "IEXTEN")}


def modes(fd):
    """The terminal's modes as a list that JSON keeps as it is; None once
    the terminal is gone."""
    try:
        attrs = termios.tcgetattr(fd)
    except termios.error:
        return None
    attrs[6] = [c if isinstance(c, int) else ord(c) for c in attrs[6]]
    return attrs


def difference(got, want):
    """What differs between two sets of modes, in words."""
    said = []
    for name, a, b in zip(FIELDS, got, want):
        if a == b:
            continue
        if name == "lflag":
            said += [f"{flag} {'on' if a & bit else 'off'}" for flag, bit in LOCAL_FLAGS.items()
                     if (a ^ b) & bit]
        said.append(f"{name} {a} instead of {b}")
    return "; ".join(said)


def shell(binary, args, click, report, stderr, ignored, job_control):
    """The shell: runs in the pty's session, never returns. Without job
    control (as sh -c runs a command) the calculator stays in the shell's
    process group, which has no parent in the session: the kernel then
    discards the stop of Ctrl-Z."""
    def tell(**event):
        event["modes"] = modes(0)
        os.write(report, (json.dumps(event) + "\n").encode())

    try:
        signal.signal(signal.SIGHUP, signal.SIG_IGN)
        tell(event="started")
        pid = os.fork()
        if pid == 0:
            if job_control:
                os.setpgid(0, 0)
                signal.signal(signal.SIGTTOU, signal.SIG_IGN)
                os.tcsetpgrp(0, os.getpid())
            # What Python changed for itself goes back to the defaults a
            # shell would hand on.
            for sig in (signal.SIGTTOU, signal.SIGPIPE, signal.SIGXFSZ, signal.SIGHUP):
                signal.signal(sig, signal.SIG_DFL)
            for sig in ignored:
                signal.signal(sig, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
            env = {k: v for k, v in os.environ.items() if k != "KEYPAD_LOG"}
            env["KEYPAD_CLICK"] = "%d,%d" % click
            try:
                os.dup2(os.open(stderr, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), 2)
                os.execve(binary, [binary, *args], env)
            finally:
                os._exit(127)
        try:
            if job_control:
                os.setpgid(pid, pid)
        except OSError:
            pass  # the child has done it and gone on to exec
        # The keys that signal the foreground group reach this shell too
        # when it shares the calculator's group; it waits on regardless.
        for sig in (signal.SIGINT, signal.SIGQUIT, signal.SIGTSTP):
            signal.signal(sig, signal.SIG_IGN)
        tell(event="job", pid=pid)
        while True:
            _, status = os.waitpid(pid, os.WUNTRACED | os.WCONTINUED)
            if os.WIFSTOPPED(status):
                tell(event="stopped", signal=os.WSTOPSIG(status))
            elif os.WIFCONTINUED(status):
                tell(event="continued")
            elif os.WIFSIGNALED(status):
                tell(event="signaled", signal=os.WTERMSIG(status))
                break
            else:
                tell(event="exited", status=os.WEXITSTATUS(status))
                break
    finally:
        os._exit(0)


class Terminal:
    """A pty whose shell runs one calculator; read and typed from here."""

    def __init__(self, binary, folder, ignored=(), job_control=True, args=()):
        click = by_label("Matrix")
        self.stderr = os.path.join(folder, "stderr")
        report_r, report_w = os.pipe()
        self.shell_pid, self.master = pty.fork()
        if self.shell_pid == 0:
            os.close(report_r)
            shell(binary, args, click, report_w, self.stderr, ignored, job_control)
        os.close(report_w)
        self.report = report_r
        self.pending = b""
        self.screen = b""
        self.job = None
        started = self.event()
        assert started["event"] == "started", f"the shell did not start: {started}"
        self.before = started["modes"]
        job = self.event()
        assert job["event"] == "job", f"the calculator did not start: {job}"
        self.job = job["pid"]

    def close(self):
        if self.job is not None:
            try:
                os.kill(self.job, signal.SIGKILL)
            except ProcessLookupError:
                pass
        os.waitpid(self.shell_pid, 0)
        if self.master is not None:
            os.close(self.master)
        os.close(self.report)

    def hang_up(self):
        """Closes the terminal's far side, as a terminal window closing does."""
        os.close(self.master)
        self.master = None

    def pump(self, timeout):
        """Reads what the terminal shows and the shell's reports for at most
        timeout seconds; True when a report is waiting."""
        if b"\n" in self.pending:
            return True
        watched = [self.report] + ([self.master] if self.master is not None else [])
        ready, _, _ = select.select(watched, [], [], max(0.0, timeout))
        if self.master is not None and self.master in ready:
            try:
                self.screen += os.read(self.master, 4096)
            except OSError:
                pass
        if self.report in ready:
            piece = os.read(self.report, 4096)
            assert piece, f"the shell went away; the terminal showed {self.screen!r}"
            self.pending += piece
        return b"\n" in self.pending

    def event(self):
        deadline = time.monotonic() + TIMEOUT
        while not self.pump(deadline - time.monotonic()):
            assert time.monotonic() < deadline, f"no report from the shell; the terminal showed {self.screen!r}"
        line, self.pending = self.pending.split(b"\n", 1)
        event = json.loads(line)
        if event["event"] in ("exited", "signaled"):
            self.job = None
        return event

    def type(self, data):
        os.write(self.master, data)

    def wait_until(self, ready, what):
        deadline = time.monotonic() + TIMEOUT
        while not ready():
            if self.pump(0.02):
                pytest.fail(f"before it {what}, the shell reported {self.event()}; "
                            f"the terminal showed {self.screen!r}")
            assert time.monotonic() < deadline, f"never {what}; the terminal showed {self.screen!r}"

    def raw(self):
        lflag = termios.tcgetattr(self.master)[3]
        return not lflag & (termios.ICANON | termios.ECHO)

    def wait_for_key_wait(self):
        """Until the product is on the screen and the terminal is raw."""
        self.wait_until(lambda: PRODUCT_SHOWN in self.screen, "showed the product")
        self.wait_until(self.raw, "took the terminal for the key wait")

    def expect_end(self, event, stderr=b"", **fields):
        """The run's end, its standard error and, if the terminal is still
        there, the terminal's modes as they were before."""
        got = self.event()
        want = dict(event=event, **fields)
        assert {k: got.get(k) for k in want} == want, f"expected {want}, got {got}"
        with open(self.stderr, "rb") as f:
            assert f.read() == stderr, "standard error"
        if self.master is not None:
            assert got["modes"] == self.before, \
                f"the terminal's modes after the run differ: {difference(got['modes'], self.before)}"


def by_label(label):
    return keypad.by_label(keypad.load(), label).centre


def key_without_enter(t):
    t.type(PRODUCT_INPUT)
    t.wait_for_key_wait()
    t.type(b"k")
    t.expect_end("exited", status=0)


def key_after_end_of_input(t):
    # Ctrl-D at the start of a line ends the dialog's input: every size
    # reads nothing, the empty product is shown and the wait still wants a
    # key of its own.
    t.type(b"3\n\x04")
    t.wait_until(lambda: b"The new matrix is:\r\n" in t.screen, "showed the empty product")
    t.wait_until(t.raw, "took the terminal for the key wait")
    t.type(b"k")
    t.expect_end("exited", status=0)


def typed_signal(char, sig):
    def run(t):
        t.type(PRODUCT_INPUT)
        t.wait_for_key_wait()
        t.type(char)
        t.expect_end("signaled", signal=sig)
    return run


def sent_signal(sig):
    def run(t):
        t.type(PRODUCT_INPUT)
        t.wait_for_key_wait()
        os.kill(t.job, sig)
        t.expect_end("signaled", signal=sig)
    return run


def expect_stop(t, sig):
    stopped = t.event()
    assert stopped["event"] == "stopped" and stopped["signal"] == sig, f"expected a stop by {sig}, got {stopped}"
    return stopped


def fg(t):
    """SIGCONT, as the shell's fg sends it; then the wait must take the
    terminal again."""
    os.kill(t.job, signal.SIGCONT)
    continued = t.event()
    assert continued["event"] == "continued", f"SIGCONT gave {continued}"
    t.wait_until(t.raw, "took the terminal again after SIGCONT")


def continue_to_one_key(t):
    """SIGCONT; then the wait must take the terminal again and one key."""
    fg(t)
    t.type(b"k")
    t.expect_end("exited", status=0)


def ctrl_z(t):
    """Ctrl-Z: the run stops with the terminal's modes as they were."""
    t.type(b"\x1a")
    stopped = expect_stop(t, signal.SIGTSTP)
    assert stopped["modes"] == t.before, \
        f"the terminal's modes while stopped differ: {difference(stopped['modes'], t.before)}"


def stop_and_continue(t):
    t.type(PRODUCT_INPUT)
    t.wait_for_key_wait()
    ctrl_z(t)
    continue_to_one_key(t)


def stop_twice(t):
    # The first stop must leave the second one as well handled.
    t.type(PRODUCT_INPUT)
    t.wait_for_key_wait()
    ctrl_z(t)
    fg(t)
    ctrl_z(t)
    continue_to_one_key(t)


def stopped_and_reset(t):
    # SIGSTOP cannot be caught; the shell then sets the terminal back to its
    # own modes, as an interactive shell does for its prompt.
    t.type(PRODUCT_INPUT)
    t.wait_for_key_wait()
    os.kill(t.job, signal.SIGSTOP)
    expect_stop(t, signal.SIGSTOP)
    shells_own = termios.tcgetattr(t.master)
    shells_own[3] |= termios.ICANON | termios.ECHO
    termios.tcsetattr(t.master, termios.TCSANOW, shells_own)
    continue_to_one_key(t)


def stop_discarded(t):
    # Without job control the stop does not happen: once the handler has run
    # and the wait sleeps in its read again, the terminal must still be raw.
    t.type(PRODUCT_INPUT)
    t.wait_for_key_wait()
    t.wait_until(lambda: blocked_in(t.job) is not None, "slept in its read")
    read, before = blocked_in(t.job), switches(t.job)
    t.type(b"\x1a")
    t.wait_until(lambda: switches(t.job) > before and blocked_in(t.job) == read,
                 "went back to its read after Ctrl-Z")
    assert t.raw(), "after Ctrl-Z the wait reads the terminal with line editing or echo on"
    t.type(b"k")
    t.expect_end("exited", status=0)


def ignored_hangup(t):
    t.type(PRODUCT_INPUT)
    t.wait_for_key_wait()
    os.kill(t.job, signal.SIGHUP)
    t.type(b"k")
    t.expect_end("exited", status=0)


def hung_up(t):
    # The terminal goes while the wait reads it: the run ends as it does when
    # the keypad loses its terminal, not as if a key had come.
    t.type(PRODUCT_INPUT)
    t.wait_for_key_wait()
    t.wait_until(lambda: blocked_in(t.job) is not None, "slept in its read")
    t.hang_up()
    t.expect_end("exited", status=1, stderr=b"calculator: lost the terminal\n")


# With the accuracy report, a product that wraps: the report's line comes
# before the wait, and whatever ends the wait leaves it there.
WRAPPING_INPUT = b"3\n1 1\n1 1\n65536\n65536\n"
WRAPPED = (b"calculator: Matrix, row 1 column 1: printed 0, true %d, relative error -1.0e+00 (off by -%d); "
           b"the 32-bit wraps of the products and their sum\n" % (65536 ** 2, 65536 ** 2))


def reported_then(end):
    def run(t):
        t.type(WRAPPING_INPUT)
        t.wait_until(lambda: b"The new matrix is:\r\n0 \r\n" in t.screen, "showed the product")
        t.wait_until(t.raw, "took the terminal for the key wait")
        with open(t.stderr, "rb") as f:
            assert f.read() == WRAPPED, "the report is not there while the key is awaited"
        end(t)
    return run


def report_then_key(t):
    t.type(b"k")
    t.expect_end("exited", status=0, stderr=WRAPPED)


def report_then_ctrl_c(t):
    t.type(b"\x03")
    t.expect_end("signaled", signal=signal.SIGINT, stderr=WRAPPED)


class Case(NamedTuple):
    name: str
    run: Callable
    ignored: tuple = ()         # signals ignored from the start
    job_control: bool = True
    args: tuple = ()


CASES = [
    Case("one key without Enter", key_without_enter),
    Case("one key after the input ended", key_after_end_of_input),
    Case("Ctrl-C", typed_signal(b"\x03", signal.SIGINT)),
    Case("Ctrl-\\", typed_signal(b"\x1c", signal.SIGQUIT)),
    Case("SIGTERM", sent_signal(signal.SIGTERM)),
    Case("SIGHUP", sent_signal(signal.SIGHUP)),
    Case("Ctrl-Z, then SIGCONT", stop_and_continue),
    Case("Ctrl-Z, SIGCONT, Ctrl-Z again", stop_twice),
    Case("SIGSTOP, the shell's modes, then SIGCONT", stopped_and_reset),
    Case("Ctrl-Z without job control", stop_discarded, job_control=False),
    Case("Ctrl-C without job control", typed_signal(b"\x03", signal.SIGINT), job_control=False),
    Case("SIGHUP ignored from the start", ignored_hangup, ignored=(signal.SIGHUP,)),
    Case("the terminal hung up", hung_up),
    Case("the terminal hung up, SIGHUP ignored from the start", hung_up, ignored=(signal.SIGHUP,)),
    Case("the accuracy report, then one key", reported_then(report_then_key), args=("--accuracy",)),
    Case("the accuracy report, then Ctrl-C", reported_then(report_then_ctrl_c), args=("--accuracy",)),
]


@pytest.mark.parametrize("case", CASES, ids=lambda c: c.name)
def test_key_wait(calculator_scripted, tmp_path, case):
    t = Terminal(calculator_scripted, str(tmp_path), case.ignored, case.job_control, case.args)
    try:
        case.run(t)
    finally:
        t.close()
