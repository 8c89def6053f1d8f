"""Whole runs of the scripted calculator, one test per case of a table of
cases (tests/cases/*.txt; tests/run_cases.py describes the format).

CASE_TABLE names the table; unset, every table in tests/cases runs. A
failure shows the expected and the actual output in the table's notation,
and a table with no case, or a mistake in one, fails. CASE_ARGS, when set,
holds arguments for every run, separated by blanks: "--accuracy" runs each
case again with the accuracy report, whose standard output and status must
be those of the run without it.
"""

import os

import run_cases
from run_cases import pytest_generate_tests  # noqa: F401  (one test per case)


def test_case(calculator_scripted, case):
    run_cases.check(calculator_scripted, case, args=os.environ.get("CASE_ARGS", "").split())
