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

import pytest

import run_cases


def pytest_generate_tests(metafunc):
    """One test per case; a table that cannot be run is one failing test
    that says why."""
    params, ids = run_cases.table_cases()
    metafunc.parametrize("case", params, ids=ids)


def test_case_under_node(calculator_scripted, case):
    if isinstance(case, str):
        pytest.fail(case, pytrace=False)
    problem = run_cases.run(calculator_scripted, dict(case, stack=None))
    if problem:
        pytest.fail(f"{case['name']} ({case['where']})\n{problem}", pytrace=False)
