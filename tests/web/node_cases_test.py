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

import os
import pathlib

import pytest

import run_cases

CASES = pathlib.Path(run_cases.__file__).resolve().parent / "cases"


def tables():
    table = os.environ.get("CASE_TABLE")
    return [pathlib.Path(table)] if table else sorted(CASES.glob("*.txt"))


def pytest_generate_tests(metafunc):
    params, ids = [], []
    for table in tables():
        try:
            cases = run_cases.parse(table)
        except (SystemExit, OSError) as e:
            cases, problem = [], str(e)
        else:
            problem = f"{table}: the table has no case"
        for case in cases:
            params.append(case)
            ids.append(f"{table.stem}: {case['name']}")
        if not cases:
            params.append(problem)
            ids.append(table.stem)
    metafunc.parametrize("case", params, ids=ids)


def test_case_under_node(calculator_scripted, case):
    if isinstance(case, str):
        pytest.fail(case, pytrace=False)
    problem = run_cases.run(calculator_scripted, dict(case, stack=None))
    if problem:
        pytest.fail(f"{case['name']} ({case['where']})\n{problem}", pytrace=False)
