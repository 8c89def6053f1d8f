"""The whole-run case tables (tests/cases/*.txt) against the WebAssembly
build: the tests' program, compiled as the page is, run under node with the
press in KEYPAD_CLICK and standard input piped, gives the bytes and the
status the tables expect of the native program, case by case.

CASE_TABLE names the table; unset, every table runs.

Under node the program's stack is its own, 48 KB of WebAssembly memory
(the build links it so, with every frame checked against the limit, so
that a dialog that needed more would stop); the machine's stack holds node
itself. The cases that run under a stack limit run under that one, not
under a limit on node's.
"""

import run_cases
from run_cases import pytest_generate_tests  # noqa: F401  (one test per case)


def test_case_under_node(calculator_scripted, case):
    run_cases.check(calculator_scripted, case, stack=None)
