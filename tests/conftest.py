"""What every Python test shares.

The programs and files under test come from the environment CTest sets for
each test file (tests/CMakeLists.txt, calc_add_pytest); run by hand, a
variable left unset means the build in build/:

  CALCULATOR_SCRIPTED  the scripted program        fixture calculator_scripted
  CALCULATOR           the window program, empty    fixture calculator
                       when it is not built
  WINDOW_TOOL          the window tests' helper     fixture window_tool
                       (screenshots, close requests, presses timed to the map)
  KEYPAD_TABLE         build/keypad.tsv             read by tests/keypad.py
  PROJECT_VERSION      the build's version          fixture project_version
  MODULE_VERSION       the modules' interface version, in their file names

A test that takes an argument named "program" runs once with each program
built: the scripted program, then the window program.

The programs a test runs besides the calculator are named with the mark
needs(program="Debian package"); a missing one skips the test. Every skip,
whatever its cause, is printed as "skipped: what, why", and a run in which
something was skipped and nothing failed ends with status 77, which CTest
reports as a skip: nothing skipped passes for done.
"""

import os
import pathlib
import shutil

import pytest

# The helpers report failures with assert, shown in full as in the tests.
pytest.register_assert_rewrite("keypad", "procfs", "run_cases", "window_session", "terminal_pane", "pane_replay")

import keypad  # noqa: E402
import window_session  # noqa: E402

REPO = pathlib.Path(__file__).resolve().parent.parent
SKIPPED = 77


def program_path(variable, default):
    """The program named by the variable, or build/DEFAULT when it is unset;
    None when the variable is set but empty (the program is not built)."""
    value = os.environ.get(variable)
    if value is None:
        value = str(REPO / "build" / default)
    return os.path.abspath(value) if value else None


def built(variable, default, what):
    path = program_path(variable, default)
    if path is None:
        pytest.skip(f"{what} is not built here ({variable} is empty)")
    if not os.access(path, os.X_OK):
        pytest.fail(f"{path} is not there to run (build it, or set {variable})", pytrace=False)
    return path


@pytest.fixture(scope="session")
def calculator_scripted():
    return built("CALCULATOR_SCRIPTED", "calculator-scripted", "the scripted program")


@pytest.fixture(scope="session")
def calculator():
    return built("CALCULATOR", "calculator", "the window program")


@pytest.fixture(scope="session")
def window_tool():
    return built("WINDOW_TOOL", "tests/window/window_tool", "window_tool")


@pytest.fixture(scope="session")
def project_version():
    version = os.environ.get("PROJECT_VERSION")
    if not version:
        pytest.fail("PROJECT_VERSION is not set (CTest sets it to the build's version)", pytrace=False)
    return version


@pytest.fixture
def session(request, calculator, window_tool):
    """A private Xvfb for the window program (window_session.Session), on
    the screen (WxHxD) that the test's mark screen(size) asks for; stopped,
    with whatever runs on it, after the test."""
    window_session.load_keys()
    mark = request.node.get_closest_marker("screen")
    with window_session.Session(calculator, window_tool, *(mark.args if mark else ())) as s:
        yield s


@pytest.fixture(scope="session")
def keys():
    """The keypad's keys in hit-test order."""
    return keypad.load()


@pytest.fixture(scope="session")
def key(keys):
    """The keypad's keys by label."""
    return {k.label: k for k in keys}


def pytest_generate_tests(metafunc):
    if "program" in metafunc.fixturenames:
        programs = [path for path in (program_path("CALCULATOR_SCRIPTED", "calculator-scripted"),
                                      program_path("CALCULATOR", "calculator"))
                    if path is not None]
        metafunc.parametrize("program", programs, ids=[os.path.basename(p) for p in programs])


@pytest.hookimpl(tryfirst=True)
def pytest_runtest_setup(item):
    missing = {}
    for mark in item.iter_markers("needs"):
        missing.update((program, package) for program, package in mark.kwargs.items()
                       if not shutil.which(program))
    if missing:
        packages = sorted(set(missing.values()))
        pytest.skip(f"{', '.join(missing)} not installed "
                    f"(Debian package{'s' if len(packages) > 1 else ''} {' '.join(packages)})")


# --- Skips: said, and never counted as passed ---------------------------------

class Outcomes:
    def __init__(self):
        self.skips = []        # (nodeid, reason)
        self.failed = False


OUTCOMES = Outcomes()


def skip_reason(report):
    reason = report.longrepr[2] if isinstance(report.longrepr, tuple) else str(report.longrepr)
    return reason[len("Skipped: "):] if reason.startswith("Skipped: ") else reason


def pytest_collectreport(report):
    if report.skipped:
        OUTCOMES.skips.append((report.nodeid, skip_reason(report)))
    elif report.failed:
        OUTCOMES.failed = True


def pytest_runtest_logreport(report):
    if report.skipped and report.when in ("setup", "call"):
        OUTCOMES.skips.append((report.nodeid, skip_reason(report)))
    elif report.failed:
        OUTCOMES.failed = True


def pytest_terminal_summary(terminalreporter):
    # One line per reason and file: "skipped: WHAT, WHY".
    grouped = {}
    for nodeid, reason in OUTCOMES.skips:
        grouped.setdefault((nodeid.split("::")[0], reason), []).append(nodeid)
    for (file, reason), nodeids in grouped.items():
        what = nodeids[0] if len(nodeids) == 1 else f"{len(nodeids)} tests of {file}"
        terminalreporter.write_line(f"skipped: {what}, {reason}")


def pytest_sessionfinish(session, exitstatus):
    if OUTCOMES.skips and not OUTCOMES.failed and exitstatus in (pytest.ExitCode.OK,
                                                                  pytest.ExitCode.NO_TESTS_COLLECTED):
        session.exitstatus = SKIPPED
