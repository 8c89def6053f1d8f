"""The fixtures and the needs mark of the pytest files of the window tests,
until tests/conftest.py provides them for every Python test: the programs
come from the environment CTest sets (tests/window/CMakeLists.txt).

  CALCULATOR           the window program          fixture calculator
  CALCULATOR_SCRIPTED  the scripted program        fixture calculator_scripted
  WINDOW_TOOL          the window tests' helper     fixture window_tool

The programs a test runs besides the calculator are named with the mark
needs(program="Debian package"); a missing one skips the test, and a run in
which something was skipped and nothing failed ends with status 77, which
CTest reports as a skip.
"""

import os
import shutil
import sys

import pytest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

SKIPPED = 77


def built(variable):
    path = os.environ.get(variable)
    if not path:
        pytest.fail(f"{variable} is not set (CTest sets it to the program under test)", pytrace=False)
    if not os.access(path, os.X_OK):
        pytest.fail(f"{path} is not there to run", pytrace=False)
    return path


@pytest.fixture(scope="session")
def calculator():
    return built("CALCULATOR")


@pytest.fixture(scope="session")
def calculator_scripted():
    return built("CALCULATOR_SCRIPTED")


@pytest.fixture(scope="session")
def window_tool():
    return built("WINDOW_TOOL")


def pytest_configure(config):
    config.addinivalue_line("markers", "needs(program=package): programs the test runs, by Debian package")


@pytest.hookimpl(tryfirst=True)
def pytest_runtest_setup(item):
    missing = {}
    for mark in item.iter_markers("needs"):
        missing.update((program, package) for program, package in mark.kwargs.items()
                       if not shutil.which(program))
    if missing:
        pytest.skip(f"{', '.join(missing)} not installed (Debian {' '.join(sorted(set(missing.values())))})")


SKIPS = []


def pytest_runtest_logreport(report):
    if report.skipped:
        reason = report.longrepr[2] if isinstance(report.longrepr, tuple) else str(report.longrepr)
        SKIPS.append((report.nodeid, reason.removeprefix("Skipped: ")))


def pytest_terminal_summary(terminalreporter):
    for nodeid, reason in SKIPS:
        terminalreporter.write_line(f"skipped: {nodeid}, {reason}")


def pytest_sessionfinish(session, exitstatus):
    if SKIPS and exitstatus == pytest.ExitCode.OK:
        session.exitstatus = SKIPPED
