#!/usr/bin/env python3
"""Output that cannot be written is reported, as the GNU tools report it.

Whole runs of the programs with standard output on /dev/full, closed, or a
pipe whose reader has gone, and with the scripted kit's log over the file
size limit. A lost answer must give one line "calculator: write error:
<reason>" on standard error and status 1; a run that had nothing to write
ends as usual; a reader that goes away ends the program by SIGPIPE, unless
SIGPIPE is ignored, when the broken pipe is a write error like any other.

Usage: write_errors_test.py CALCULATOR-SCRIPTED [CALCULATOR]
"""

import os
import resource
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import keypad  # noqa: E402

KEYS = keypad.load()
ADD = keypad.by_label(KEYS, "Add(+)").centre
MATRIX = keypad.by_label(KEYS, "Matrix").centre
NOWHERE = (0, 0)
assert keypad.index_at(KEYS, *NOWHERE) is None

ADD_OUTPUT = b"Enter first number\nEnter second number\nSum is7"
NO_SPACE = b"calculator: write error: No space left on device\n"
BAD_DESCRIPTOR = b"calculator: write error: Bad file descriptor\n"
BROKEN_PIPE = b"calculator: write error: Broken pipe\n"


def run(program, args=(), click=None, stdin=b"", stdout="pipe", sigpipe=signal.SIG_DFL, env=None,
        file_size=None):
    """Runs the program; returns (status, standard output, standard error).
    stdout is "pipe", "full" (/dev/full), "closed" or "gone" (a pipe whose
    reading end is closed); the status is negative for a signal."""
    environment = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "KEYPAD_CLICK", "KEYPAD_LOG")}
    if click:
        environment["KEYPAD_CLICK"] = "%d,%d" % click
    environment.update(env or {})

    def prepare():
        signal.signal(signal.SIGPIPE, sigpipe)
        if file_size is not None:
            # Past the limit a write fails with EFBIG instead of raising
            # SIGXFSZ.
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (file_size, file_size))
        if stdout == "closed":
            os.close(1)

    out = {"pipe": subprocess.PIPE, "closed": None}.get(stdout)
    opened = None
    if stdout == "full":
        opened = out = os.open("/dev/full", os.O_WRONLY)
    elif stdout == "gone":
        reader, opened = os.pipe()
        os.close(reader)
        out = opened
    try:
        done = subprocess.run([program, *args], input=stdin, stdout=out, stderr=subprocess.PIPE,
                              env=environment, preexec_fn=prepare, timeout=20)
    finally:
        if opened is not None:
            os.close(opened)
    return done.returncode, done.stdout or b"", done.stderr


# name, which programs, the run, expected status, standard error and output
CASES = [
    ("a dialog's answer to /dev/full", "scripted",
     dict(click=ADD, stdin=b"3\n4\n", stdout="full"), 1, NO_SPACE, b""),
    # The key wait looks at the terminal after the first write has failed:
    # the reason given is still the write's.
    ("a Matrix product to /dev/full", "scripted",
     dict(click=MATRIX, stdin=b"3\n1 1\n1 1\n2\n3\n", stdout="full"), 1, NO_SPACE, b""),
    ("a dialog with standard output closed", "scripted",
     dict(click=ADD, stdin=b"3\n4\n", stdout="closed"), 1, BAD_DESCRIPTOR, b""),
    ("a press on no button with standard output closed", "scripted",
     dict(click=NOWHERE, stdout="closed"), 0, b"", b""),
    ("--help to /dev/full", "both", dict(args=["--help"], stdout="full"), 1, NO_SPACE, b""),
    ("--version with standard output closed", "both",
     dict(args=["--version"], stdout="closed"), 1, BAD_DESCRIPTOR, b""),
    ("a dialog's reader gone", "scripted",
     dict(click=ADD, stdin=b"3\n4\n", stdout="gone"), -signal.SIGPIPE, b"", b""),
    ("a dialog's reader gone, SIGPIPE ignored", "scripted",
     dict(click=ADD, stdin=b"3\n4\n", stdout="gone", sigpipe=signal.SIG_IGN), 1, BROKEN_PIPE, b""),
    ("--help's reader gone", "both", dict(args=["--help"], stdout="gone"), -signal.SIGPIPE, b"", b""),
]


def log_case(scripted, folder):
    """The kit's log over the file size limit: the dialog's answer is all
    there, the log's write error is reported and the status is 1."""
    path = os.path.join(folder, "kit.log")
    got = run(scripted, click=ADD, stdin=b"3\n4\n", env={"KEYPAD_LOG": path}, file_size=0)
    want = (1, ADD_OUTPUT, f"calculator: KEYPAD_LOG '{path}': write error: File too large\n".encode())
    return None if got == want else f"expected {want}, got {got}"


def main():
    if len(sys.argv) not in (2, 3):
        raise SystemExit(__doc__)
    programs = {"scripted": sys.argv[1:2], "both": sys.argv[1:]}
    failed = passed = 0
    for name, which, how, status, stderr, stdout in CASES:
        for program in programs[which]:
            got = run(program, **how)
            if got != (status, stdout, stderr):
                failed += 1
                print(f"FAIL {os.path.basename(program)}: {name}: expected status {status}, "
                      f"stdout {stdout!r}, stderr {stderr!r}; got {got}")
            else:
                passed += 1
    with tempfile.TemporaryDirectory() as folder:
        problem = log_case(sys.argv[1], folder)
    if problem:
        failed += 1
        print(f"FAIL the kit's log over the file size limit: {problem}")
    else:
        passed += 1
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
