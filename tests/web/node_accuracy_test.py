"""The accuracy report in the WebAssembly build, case by case of the tables
(tests/cases/*.txt): the tests' program under node, run with --accuracy,
gives the standard output and the status the table expects of a run
without it, and on standard error the report of the native program, byte
for byte. Under node the program is the page's (the same sources compiled
the same way, the scripted kit first) and asks the same reference module,
accuracy.js and accuracy.wasm, that the page fetches.

CASE_TABLE names the table; unset, every table runs. The native program is
NATIVE_CALCULATOR_SCRIPTED (unset: build/calculator-scripted); without it
the comparison is skipped, and says so.
"""

import pytest

import run_cases


def pytest_generate_tests(metafunc):
    if "case" in metafunc.fixturenames:
        run_cases.pytest_generate_tests(metafunc)


def with_accuracy(program, case):
    """The case's run with --accuracy (under node with no stack limit but
    its own, as node_cases_test.py runs it)."""
    got = run_cases.execute(program, dict(case, args=["--accuracy"], stack=None))
    if got is None:
        pytest.fail(f"{case['name']} ({case['where']}): timed out after {case['timeout']} s", pytrace=False)
    return got


# Each case's run under node, shared by the two tests of the case.
runs = {}


def node_run(program, case):
    if isinstance(case, str):
        pytest.fail(case, pytrace=False)
    if case["where"] not in runs:
        runs[case["where"]] = with_accuracy(program, case)
    return runs[case["where"]]


def test_output_as_without_accuracy(calculator_scripted, case):
    got = node_run(calculator_scripted, case)
    problems = []
    if got.stdout != case["output"]:
        problems.append(run_cases.describe_output(case["output"], got.stdout, case["blocks"]))
    if got.status != case["status"]:
        problems.append(f"  expected status {case['status']}, got {got.status}")
    assert not problems, f"{case['name']} ({case['where']})\n" + "\n".join(problems) + f"\n  stderr {got.stderr!r}"


def test_report_as_native(calculator_scripted, native_scripted, case):
    got = node_run(calculator_scripted, case)
    native = with_accuracy(native_scripted, case)
    assert got.stderr == native.stderr, (
        f"{case['name']} ({case['where']}): the report under node is not the native one\n"
        f"  native {native.stderr!r}\n  node   {got.stderr!r}")
