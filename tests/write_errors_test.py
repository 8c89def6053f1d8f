"""Output that cannot be written is reported, as the GNU tools report it.

Whole runs of the programs with standard output on /dev/full, closed, or a
pipe whose reader has gone, and with the scripted kit's log over the file
size limit. A lost answer must give one line "calculator: write error:
<reason>" on standard error and status 1; a run that had nothing to write
ends as usual; a reader that goes away ends the program by SIGPIPE, unless
SIGPIPE is ignored, when the broken pipe is a write error like any other.
"""

import contextlib
import os
import resource
import signal
import subprocess
from typing import NamedTuple

import pytest

import keypad

KEYS = keypad.load()
ADD = keypad.by_label(KEYS, "Add(+)").centre
MATRIX = keypad.by_label(KEYS, "Matrix").centre
NOWHERE = (0, 0)
assert keypad.index_at(KEYS, *NOWHERE) is None

ADD_OUTPUT = b"Enter first number\nEnter second number\nSum is7"
NO_SPACE = b"calculator: write error: No space left on device\n"
BAD_DESCRIPTOR = b"calculator: write error: Bad file descriptor\n"
BROKEN_PIPE = b"calculator: write error: Broken pipe\n"


@contextlib.contextmanager
def standard_output(where, sigpipe=signal.SIG_DFL, file_size=None):
    """keypad.run's stdout and preexec_fn for standard output WHERE: "pipe",
    "full" (/dev/full), "closed" or "gone" (a pipe whose reading end is
    closed); with SIGPIPE as SIGPIPE's handling and, when FILE_SIZE is
    given, that limit on the size of the files the program writes."""
    def prepare():
        signal.signal(signal.SIGPIPE, sigpipe)
        if file_size is not None:
            # Past the limit a write fails with EFBIG instead of raising
            # SIGXFSZ.
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (file_size, file_size))
        if where == "closed":
            os.close(1)

    out = {"pipe": subprocess.PIPE, "closed": None}.get(where)
    opened = None
    if where == "full":
        opened = out = os.open("/dev/full", os.O_WRONLY)
    elif where == "gone":
        reader, opened = os.pipe()
        os.close(reader)
        out = opened
    try:
        yield dict(stdout=out, preexec_fn=prepare)
    finally:
        if opened is not None:
            os.close(opened)


def outcome(program, stdout="pipe", sigpipe=signal.SIG_DFL, file_size=None, **run):
    """(status, standard output, standard error) of keypad.run(program,
    **run) with standard output as standard_output() makes it; the status
    is negative for a signal."""
    with standard_output(stdout, sigpipe, file_size) as output:
        return keypad.run(program, **run, **output).outcome


class Case(NamedTuple):
    name: str
    run: dict           # outcome()'s arguments
    status: int
    stderr: bytes
    stdout: bytes


# Runs of the scripted program only (a press on a button, a dialog).
SCRIPTED_CASES = [
    Case("a dialog's answer to /dev/full",
         dict(click=ADD, input=b"3\n4\n", stdout="full"), 1, NO_SPACE, b""),
    # The key wait looks at the terminal after the first write has failed:
    # the reason given is still the write's.
    Case("a Matrix product to /dev/full",
         dict(click=MATRIX, input=b"3\n1 1\n1 1\n2\n3\n", stdout="full"), 1, NO_SPACE, b""),
    Case("a dialog with standard output closed",
         dict(click=ADD, input=b"3\n4\n", stdout="closed"), 1, BAD_DESCRIPTOR, b""),
    Case("a press on no button with standard output closed",
         dict(click=NOWHERE, stdout="closed"), 0, b"", b""),
    Case("a dialog's reader gone",
         dict(click=ADD, input=b"3\n4\n", stdout="gone"), -signal.SIGPIPE, b"", b""),
    Case("a dialog's reader gone, SIGPIPE ignored",
         dict(click=ADD, input=b"3\n4\n", stdout="gone", sigpipe=signal.SIG_IGN), 1, BROKEN_PIPE, b""),
]
# Runs of every program built (the options that need no keypad).
PROGRAM_CASES = [
    Case("--help to /dev/full", dict(args=["--help"], stdout="full"), 1, NO_SPACE, b""),
    Case("--version with standard output closed", dict(args=["--version"], stdout="closed"), 1, BAD_DESCRIPTOR, b""),
    Case("--help's reader gone", dict(args=["--help"], stdout="gone"), -signal.SIGPIPE, b"", b""),
]


@pytest.mark.parametrize("case", SCRIPTED_CASES, ids=lambda c: c.name)
def test_scripted_program(calculator_scripted, case):
    assert outcome(calculator_scripted, **case.run) == (case.status, case.stdout, case.stderr)


@pytest.mark.parametrize("case", PROGRAM_CASES, ids=lambda c: c.name)
def test_program(program, case):
    assert outcome(program, **case.run) == (case.status, case.stdout, case.stderr)


def test_the_kits_log_over_the_file_size_limit(calculator_scripted, tmp_path):
    # The dialog's answer is all there, the log's write error is reported and
    # the status is 1.
    path = tmp_path / "kit.log"
    got = outcome(calculator_scripted, click=ADD, input=b"3\n4\n", log=path, file_size=0)
    assert got == (1, ADD_OUTPUT, f"calculator: KEYPAD_LOG '{path}': write error: File too large\n".encode())
