#!/usr/bin/env python3
"""The command line, as GNU programs answer it: --help and --version print
and exit 0 without opening a window (no display is given), anything else
is a usage error on standard error with status 2 and no output.

Usage: command_line_test.py PROGRAM...
"""

import os
import subprocess
import sys

USAGE_ERROR = ("calculator: unrecognized option '{}'\n"
               "Try 'calculator --help' for more information.\n")

# arguments, status, what standard output starts with, standard error
CASES = [
    (["--help"], 0, "Usage: calculator [OPTION]\n", ""),
    (["--version"], 0, "calculator 1.0.0\nCopyright (c) 2026 The Calculator developers\n", ""),
    (["--help", "--bogus"], 0, "Usage: calculator [OPTION]\n", ""),
    (["--bogus"], 2, "", USAGE_ERROR.format("--bogus")),
    (["--bogus", "--help"], 2, "", USAGE_ERROR.format("--bogus")),
    (["-h"], 2, "", USAGE_ERROR.format("-h")),
    (["--he"], 2, "", USAGE_ERROR.format("--he")),
    (["3"], 2, "", USAGE_ERROR.format("3")),
    ([""], 2, "", USAGE_ERROR.format("")),
]


def main():
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "KEYPAD_CLICK", "KEYPAD_LOG")}
    failed = 0
    for program in sys.argv[1:]:
        for args, status, out, err in CASES:
            run = subprocess.run([program, *args], env=env, stdin=subprocess.DEVNULL,
                                 capture_output=True, timeout=10)
            stdout, stderr = run.stdout.decode(), run.stderr.decode()
            problems = []
            if run.returncode != status:
                problems.append(f"status {run.returncode}, expected {status}")
            if not stdout.startswith(out) or (not out and stdout):
                problems.append(f"standard output {stdout!r}, expected it to start with {out!r}")
            if stderr != err:
                problems.append(f"standard error {stderr!r}, expected {err!r}")
            if status == 0 and "man calculator" not in stdout and args[0] == "--help":
                problems.append("the help does not say where the manual is")
            if problems:
                failed += 1
                print(f"FAIL {os.path.basename(program)} {args}: " + "; ".join(problems))
    print(f"{len(CASES) * (len(sys.argv) - 1) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
