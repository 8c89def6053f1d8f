"""Whole runs of the scripted calculator, one test per case of a table of
cases (tests/cases/*.txt; tests/run_cases.py describes the format).

CASE_TABLE names the table; unset, every table in tests/cases runs. A
failure shows the expected and the actual output in the table's notation,
and a table with no case, or a mistake in one, fails.
"""

import os
import pathlib

import pytest

import run_cases

CASES = pathlib.Path(__file__).resolve().parent / "cases"


def tables():
    table = os.environ.get("CASE_TABLE")
    return [pathlib.Path(table)] if table else sorted(CASES.glob("*.txt"))


def pytest_generate_tests(metafunc):
    """One test per case; a table that cannot be run is one failing test
    that says why."""
    several = len(tables()) > 1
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
            ids.append(f"{table.stem}: {case['name']}" if several else case["name"])
        if not cases:
            params.append(problem)
            ids.append(table.stem)
    metafunc.parametrize("case", params, ids=ids)


def test_case(calculator_scripted, case):
    if isinstance(case, str):
        pytest.fail(case, pytrace=False)
    problem = run_cases.run(calculator_scripted, case)
    if problem:
        pytest.fail(f"{case['name']} ({case['where']})\n{problem}", pytrace=False)
