"""Started with standard output or standard error closed, the scripted
calculator keeps every file it opens off descriptors 0, 1 and 2.

Each run presses "Add(+)" with KEYPAD_LOG set, so that the program opens
the log as it starts. While the dialog waits for its first number, the
program's descriptors are read from /proc: the log must stand on 3 or above,
and a closed standard descriptor on /dev/null. Then the numbers are typed:
the dialog's answer must not land in the log (a closed standard output is
a write error, status 1), nor any message on standard error.
"""

import os
import time
from typing import NamedTuple, Optional

import pytest

import keypad
from procfs import descriptors

ADD = keypad.by_label(keypad.load(), "Add(+)").centre
TIMEOUT = 10.0
BAD_DESCRIPTOR = b"calculator: write error: Bad file descriptor\n"


def add_with_closed(scripted, folder, closed, stdout_file=None):
    """Runs Add with the descriptors in closed closed; returns the status,
    standard error (None when closed), the log's lines, the descriptors seen
    while the dialog waited and the log's path."""
    log = os.path.join(folder, "kit.log")
    seen = {}

    def close_them():
        for fd in closed:
            os.close(fd)

    def look_while_it_waits(process):
        # The window is closed once the log says so; the dialog then waits
        # for its first number.
        deadline = time.monotonic() + TIMEOUT
        while not (os.path.exists(log) and "closeCanvas\n" in open(log).read()):
            assert process.poll() is None, f"the calculator ended early, status {process.returncode}"
            assert time.monotonic() < deadline, "the keypad never closed"
            time.sleep(0.02)
        seen.update(descriptors(process.pid))

    with open(stdout_file or os.path.join(folder, "stdout"), "wb") as out:
        done = keypad.run(scripted, click=ADD, log=log, input=b"3\n4\n", stdout=out, preexec_fn=close_them,
                          timeout=TIMEOUT, while_running=look_while_it_waits)
    return done.status, (None if 2 in closed else done.stderr), done.log, seen, log


class Case(NamedTuple):
    name: str
    closed: tuple                # the descriptors closed at the start
    status: int
    stderr: Optional[bytes]      # None: not looked at (standard error is closed)
    stdout_file: Optional[str]   # standard output's file, if not one of its own


CASES = [
    Case("standard output closed", (1,), 1, BAD_DESCRIPTOR, None),
    Case("standard error closed", (2,), 0, None, None),
    Case("standard output and error closed", (1, 2), 1, None, None),
    # The write error's message goes to the closed standard error's
    # /dev/null, not to the file that would have taken its number.
    Case("standard error closed, the answer to /dev/full", (2,), 1, None, "/dev/full"),
]


@pytest.mark.parametrize("case", CASES, ids=lambda c: c.name)
def test_closed_at_the_start(calculator_scripted, tmp_path, case):
    got, err, lines, seen, log = add_with_closed(calculator_scripted, str(tmp_path), case.closed, case.stdout_file)
    on_log = [fd for fd, target in seen.items() if target == log]
    assert on_log and min(on_log) >= 3, f"the log is open on descriptor {on_log}; all: {seen}"
    for fd in (0, 1, 2):
        assert fd in seen, f"descriptor {fd} is not open: {seen}"
        if fd in case.closed:
            assert seen[fd] == "/dev/null", f"descriptor {fd} is open on {seen[fd]}, not /dev/null"
    assert got == case.status
    if err is not None:
        assert err == case.stderr
    strays = [line for line in lines if "number" in line or "calculator" in line]
    assert not strays, "the log holds more than kit calls"
    assert lines and lines[0].startswith("initCanvas"), f"the log does not start with initCanvas: {lines[:1]}"
