"""Whole runs of the scripted calculator, one test per case of a table of
cases (tests/cases/*.txt; tests/run_cases.py describes the format).

CASE_TABLE names the table; unset, every table in tests/cases runs. A
failure shows the expected and the actual output in the table's notation,
and a table with no case, or a mistake in one, fails.
"""

import pytest

import run_cases


def pytest_generate_tests(metafunc):
    """One test per case; a table that cannot be run is one failing test
    that says why."""
    params, ids = run_cases.table_cases()
    metafunc.parametrize("case", params, ids=ids)


def test_case(calculator_scripted, case):
    if isinstance(case, str):
        pytest.fail(case, pytrace=False)
    problem = run_cases.run(calculator_scripted, case)
    if problem:
        pytest.fail(f"{case['name']} ({case['where']})\n{problem}", pytrace=False)
