"""The window program started with a standard descriptor closed, under a
private Xvfb (window_session.Session), pressed with xdotool.

The X connection is the first file the program opens: it must not take the
closed descriptor's number, which must hold /dev/null instead (read from
/proc while the keypad waits). With standard input closed the dialog reads
the end of input (not the X socket); with standard output closed the answer
is a write error, reported with status 1 (not written into the X socket);
with standard error closed the dialog runs as usual.
"""

from typing import NamedTuple

import pytest

import window_session
from procfs import descriptors


class Case(NamedTuple):
    name: str
    closed: tuple
    stdin: bytes
    outcome: tuple      # status, standard output, standard error


CASES = [
    Case("standard input closed", (0,), b"3\n4\n",
         (0, b"Enter first number\nEnter second number\nSum is0", b"")),
    Case("standard output closed", (1,), b"3\n4\n",
         (1, b"", b"calculator: write error: Bad file descriptor\n")),
    Case("standard error closed", (2,), b"3\n4\n",
         (0, b"Enter first number\nEnter second number\nSum is7", b"")),
]


@pytest.mark.needs(Xvfb="xvfb", xdotool="xdotool", xwininfo="x11-utils")
@pytest.mark.parametrize("case", CASES, ids=lambda c: c.name)
def test_closed_at_the_start(session, case):
    session.start(case.stdin, closed=case.closed)
    session.wait_ready()
    # The keypad waits for its press: the X connection is open by now.
    seen = descriptors(session.calc.pid)
    for fd in case.closed:
        assert seen.get(fd) == "/dev/null", f"descriptor {fd} is open on {seen.get(fd)}, not /dev/null"
    assert any(target.startswith("socket:") for fd, target in seen.items() if fd >= 3), \
        f"no socket on descriptor 3 or above: {seen}"
    session.press(*window_session.ADD)
    assert session.finish() == case.outcome
