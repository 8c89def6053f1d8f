#!/usr/bin/env python3
"""The window program started with a standard descriptor closed,
under a private Xvfb (window_test.py's Session), pressed with xdotool.

The X connection is the first file the program opens: it must not take the
closed descriptor's number, which must hold /dev/null instead (read from
/proc while the keypad waits). With standard input closed the dialog reads
the end of input (not the X socket); with standard output closed the answer
is a write error, reported with status 1 (not written into the X socket);
with standard error closed the dialog runs as usual.

Usage: standard_descriptors_test.py CALCULATOR WINDOW_TOOL
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import window_test as w  # noqa: E402
from standard_descriptors_test import descriptors  # noqa: E402  (tests/, on the path through window_test)


def press_add(s, closed, stdin):
    s.start(stdin, closed=closed)
    s.wait_ready()
    # The keypad waits for its press: the X connection is open by now.
    seen = descriptors(s.calc.pid)
    for fd in closed:
        w.check(seen.get(fd) == "/dev/null", f"descriptor {fd} is open on {seen.get(fd)}, not /dev/null")
    w.check(any(target.startswith("socket:") for fd, target in seen.items() if fd >= 3),
            f"no socket on descriptor 3 or above: {seen}")
    s.press(*w.ADD)
    return s.finish()


CASES = [
    ("standard input closed", (0,), b"3\n4\n",
     (0, b"Enter first number\nEnter second number\nSum is0", b"")),
    ("standard output closed", (1,), b"3\n4\n",
     (1, b"", b"calculator: write error: Bad file descriptor\n")),
    ("standard error closed", (2,), b"3\n4\n",
     (0, b"Enter first number\nEnter second number\nSum is7", b"")),
]


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    calculator, tool = sys.argv[1:3]
    w.load_keys()
    failed = 0
    for name, closed, stdin, want in CASES:
        try:
            with w.Session(calculator, tool) as s:
                got = press_add(s, closed, stdin)
            w.check(got == want, f"expected {want}, got {got}")
        except w.Failure as e:
            failed += 1
            print(f"FAIL {name}: {e}")
    print(f"{len(CASES) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
