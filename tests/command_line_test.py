#!/usr/bin/env python3
"""The command line, as GNU programs answer it: --help and --version print
and exit 0 without opening a window (no display is given), --terminal and
--window choose where the keypad goes (not both), anything else is a usage
error on standard error with status 2 and no output.

Without a display or a terminal, both programs refuse either choice with
status 1 (the scripted program is the real one with the scripted kit first
in its table of kits: it takes its press from KEYPAD_CLICK unless an option
chooses another kit).

Usage: command_line_test.py PROGRAM...
"""

import os
import subprocess
import sys

USAGE_ERROR = ("calculator: unrecognized option '{}'\n"
               "Try 'calculator --help' for more information.\n")
BOTH_ERROR = ("calculator: options '{}' and '{}' cannot be used together\n"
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
    (["--terminal", "--window"], 2, "", BOTH_ERROR.format("--terminal", "--window")),
    (["--window", "--terminal"], 2, "", BOTH_ERROR.format("--window", "--terminal")),
    (["--terminal", "--bogus"], 2, "", USAGE_ERROR.format("--bogus")),
    (["--window", "--help"], 0, "Usage: calculator [OPTION]\n", ""),
]

# A run with standard input from a file and no display: (arguments, status,
# standard output, standard error) for each kind of program.
ADD = (b"Enter first number\nEnter second number\nSum is7", "")
RUNS = {
    "calculator": [
        (["--terminal"], 1, b"", "calculator: cannot show the keypad in the terminal: "
                                 "standard input and output are not a terminal\n"),
        (["--window"], 1, b"", "calculator: cannot open the display\n"),
        (["--window", "--window"], 1, b"", "calculator: cannot open the display\n"),
    ],
    "calculator-scripted": [
        ([], 0, *ADD),
        (["--terminal"], 1, b"", "calculator: cannot show the keypad in the terminal: "
                                 "standard input and output are not a terminal\n"),
        (["--window"], 1, b"", "calculator: cannot open the display\n"),
    ],
}


def main():
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "KEYPAD_CLICK", "KEYPAD_LOG")}
    failed = 0
    total = len(CASES) * (len(sys.argv) - 1)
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
            if status == 0 and "--help" in args and not ("--terminal" in stdout and "--window" in stdout):
                problems.append("the help does not name --terminal and --window")
            if problems:
                failed += 1
                print(f"FAIL {os.path.basename(program)} {args}: " + "; ".join(problems))
        for args, status, out, err in RUNS[os.path.basename(program)]:
            run = subprocess.run([program, *args], env=dict(env, KEYPAD_CLICK="50,50"), input=b"3\n4\n",
                                 capture_output=True, timeout=10)
            if (run.returncode, run.stdout, run.stderr.decode()) != (status, out, err):
                failed += 1
                print(f"FAIL {os.path.basename(program)} {args}: status {run.returncode}, standard output "
                      f"{run.stdout!r}, standard error {run.stderr.decode()!r}; expected {status}, {out!r}, {err!r}")
        total += len(RUNS[os.path.basename(program)])
    print(f"{total - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
