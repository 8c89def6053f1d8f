"""The command line, read by getopt_long as GNU programs read it: --help and
--version print and exit 0 without opening a window (no display is given),
--terminal and --window choose where the keypad goes (not both), "--" ends
the options, and anything else (an unknown option, an operand, an argument
given to an option that takes none) is a usage error on standard error with
status 2 and no output.

Without a display or a terminal, both programs refuse either choice with
status 1 (the scripted program is the real one with the scripted kit first
in its table of kits: it takes its press from KEYPAD_CLICK unless an option
chooses another kit).
"""

import os
import shlex
import subprocess
from typing import NamedTuple

import pytest

import keypad

TRY_HELP = "\nTry 'calculator --help' for more information.\n"
HELP = "Usage: calculator [OPTION]\n"


def usage_error(message):
    return f"calculator: {message}{TRY_HELP}"


def unrecognized(argument):
    return usage_error(f"unrecognized option '{argument}'")


def operand(argument):
    return usage_error(f"extra operand '{argument}'")


class Case(NamedTuple):
    args: list
    status: int
    stdout_start: str     # what standard output starts with ("": nothing at all)
    stderr: str


# The whole command line is read before anything is answered: every
# argument the program does not take is a usage error, wherever it stands.
# Long options may be shortened to any start that names one option alone.
CASES = [
    Case(["--help"], 0, HELP, ""),
    Case(["--version"], 0, "calculator 1.0.0\nCopyright (c) 2026 The Calculator developers\n", ""),
    Case(["--he"], 0, HELP, ""),
    Case(["--help", "--version"], 0, HELP, ""),
    Case(["--window", "--help"], 0, HELP, ""),
    Case(["--bogus"], 2, "", unrecognized("--bogus")),
    Case(["--bogus=1"], 2, "", unrecognized("--bogus=1")),
    Case(["--help", "--bogus"], 2, "", unrecognized("--bogus")),
    Case(["--version", "--bogus"], 2, "", unrecognized("--bogus")),
    Case(["--bogus", "--help"], 2, "", unrecognized("--bogus")),
    Case(["--terminal", "--bogus"], 2, "", unrecognized("--bogus")),
    Case(["--\x1b[31m"], 2, "", unrecognized("--\\x1b[31m")),
    Case(["--l"], 2, "", usage_error("option '--l' is ambiguous; possibilities: '--line' '--list'")),
    Case(["--list=3"], 2, "", usage_error("option '--list' doesn't allow an argument")),
    Case(["--terminal=yes"], 2, "", usage_error("option '--terminal' doesn't allow an argument")),
    Case(["-h"], 2, "", usage_error("invalid option -- 'h'")),
    Case(["3"], 2, "", operand("3")),
    Case([""], 2, "", operand("")),
    Case(["-"], 2, "", operand("-")),
    Case(["--list", "extra"], 2, "", operand("extra")),
    Case(["foo", "--help"], 2, "", operand("foo")),
    Case(["--", "--help"], 2, "", operand("--help")),
    Case(["--terminal", "--window"], 2, "", usage_error("options '--terminal' and '--window' cannot be used together")),
    Case(["--window", "--terminal"], 2, "", usage_error("options '--window' and '--terminal' cannot be used together")),
    Case(["--help", "--window", "--terminal"], 2, "",
         usage_error("options '--window' and '--terminal' cannot be used together")),
    Case(["--accuracy", "--help"], 0, HELP, ""),
    Case(["--accuracy", "--bogus"], 2, "", unrecognized("--bogus")),
    Case(["--accuracy=yes"], 2, "", usage_error("option '--accuracy' doesn't allow an argument")),
    Case(["--accuracy", "extra"], 2, "", operand("extra")),
]


@pytest.mark.parametrize("case", CASES, ids=lambda case: shlex.join(case.args))
def test_options(program, case):
    run = subprocess.run([program, *case.args], env=keypad.plain_environment(), stdin=subprocess.DEVNULL,
                         capture_output=True, timeout=10)
    stdout, stderr = run.stdout.decode(), run.stderr.decode()
    assert run.returncode == case.status
    if case.stdout_start:
        assert stdout.startswith(case.stdout_start)
    else:
        assert stdout == ""
    assert stderr == case.stderr
    if case.status == 0 and case.args[0] == "--help":
        assert "man calculator" in stdout, "the help does not say where the manual is"
    if case.status == 0 and "--help" in case.args:
        assert "--terminal" in stdout and "--window" in stdout, "the help does not name --terminal and --window"


# A run with standard input from a file and no display.
class Run(NamedTuple):
    args: list
    status: int
    stdout: bytes
    stderr: str


ADD = (b"Enter first number\nEnter second number\nSum is7", "")
WINDOW_PROGRAM_RUNS = [
    Run(["--terminal"], 1, b"", "calculator: cannot show the keypad in the terminal: "
                                "standard input and output are not a terminal\n"),
    Run(["--window"], 1, b"", "calculator: cannot open the display\n"),
    Run(["--window", "--window"], 1, b"", "calculator: cannot open the display\n"),
]
SCRIPTED_PROGRAM_RUNS = [
    Run([], 0, *ADD),
    Run(["--"], 0, *ADD),
    # The report needs no kit of its own, and changes no refusal.
    Run(["--accuracy", "--terminal"], 1, b"", "calculator: cannot show the keypad in the terminal: "
                                              "standard input and output are not a terminal\n"),
    Run(["--terminal"], 1, b"", "calculator: cannot show the keypad in the terminal: "
                                "standard input and output are not a terminal\n"),
    Run(["--window"], 1, b"", "calculator: cannot open the display\n"),
]


def expect_run(program, run):
    done = subprocess.run([program, *run.args], env=keypad.plain_environment(KEYPAD_CLICK="50,50"), input=b"3\n4\n",
                          capture_output=True, timeout=10)
    assert (done.returncode, done.stdout, done.stderr.decode()) == (run.status, run.stdout, run.stderr)


@pytest.mark.parametrize("run", WINDOW_PROGRAM_RUNS, ids=lambda run: shlex.join(run.args))
def test_window_program_without_display_or_terminal(calculator, run):
    expect_run(calculator, run)


@pytest.mark.parametrize("run", SCRIPTED_PROGRAM_RUNS, ids=lambda run: shlex.join(run.args))
def test_scripted_program_without_display_or_terminal(calculator_scripted, run):
    expect_run(calculator_scripted, run)


# The help names every way in, with its example, and what the kits read from
# the environment; the scripted program adds its own variables.
HELP_LINES = [
    "      --window          show the keypad in a window only",
    "      --terminal        show the keypad in the terminal, even with a display",
    "      --line            offer the buttons as a numbered list on the terminal",
    "      --press BUTTON    run BUTTON's dialog at once, without a keypad: a label",
    "      --accuracy        after the dialog, report on standard error the true",
    "      --list            list the buttons with their numbers and exit",
    "  printf '89\\n' | calculator --press cos --accuracy",
    "  calculator --line",
    "  printf '2\\n3\\n' | calculator --press x^n",
    "  calculator --list",
    "Environment:",
    "  DISPLAY           the X display on which the keypad window opens",
    "  CALCULATOR_SCALE  the window's scale, a number from 1 to 4; by default",
    "  NO_AT_BRIDGE      1: the window stays off the desktop's accessibility bus",
    "  TERM              the type of the terminal, for the keypad drawn in it",
    "  NO_COLOR          when set and not empty, the terminal keypad in one colour",
    "Exit status: 0 after the dialog, or after a press on no button or Escape;",
]
SCRIPTED_HELP_LINES = ["  KEYPAD_CLICK=X,Y  (this test build) the press, in whole pixels of the 500 by",
                       "  KEYPAD_KEYS=KEYS  (this test build) keys typed before the press, separated",
                       "  KEYPAD_LOG=FILE   (this test build) append every call of the graphics kit"]


def test_help_names_every_way_in(program):
    run = subprocess.run([program, "--help"], env=keypad.plain_environment(), stdin=subprocess.DEVNULL, capture_output=True,
                         timeout=10)
    lines = run.stdout.decode().splitlines()
    scripted = os.path.basename(program) == "calculator-scripted"
    for line in HELP_LINES + (SCRIPTED_HELP_LINES if scripted else []):
        assert line in lines
    if not scripted:
        assert not any("KEYPAD_" in line for line in lines), "the test build's variables in the calculator's help"


# Where no kit can run: one line that says why and what works instead.
NO_WAY_IN = ("calculator: cannot open the display, and standard input is not a terminal; "
             "'calculator --press BUTTON' runs a button's dialog without a keypad\n")


def test_no_way_in(calculator):
    done = subprocess.run([calculator], env=keypad.plain_environment(), stdin=subprocess.DEVNULL, capture_output=True, timeout=10)
    assert (done.returncode, done.stdout, done.stderr.decode()) == (1, b"", NO_WAY_IN)


# The terminal keypad needs standard input and output both on the terminal:
# the refusal names the one that is not (`calculator --terminal > file`).
@pytest.mark.parametrize("on_terminal, elsewhere", [("stdin", "output"), ("stdout", "input")])
def test_terminal_needs_both_descriptors(calculator, on_terminal, elsewhere, tmp_path):
    master, slave = os.openpty()
    try:
        with open(tmp_path / "other", "w+b") as other:
            streams = {"stdin": other, "stdout": other}
            streams[on_terminal] = slave
            done = subprocess.run([calculator, "--terminal"], env=keypad.plain_environment(TERM="xterm"), stderr=subprocess.PIPE,
                                  timeout=10, **streams)
    finally:
        os.close(slave)
        os.close(master)
    assert (done.returncode, done.stderr.decode()) == (1, "calculator: cannot show the keypad in the terminal: "
                                                          f"standard {elsewhere} is not a terminal\n")
