"""What the web page's tests share.

CTest sets, for each test file (tests/web/CMakeLists.txt):

  CALCULATOR_SCRIPTED  the tests' program under node (build-web/calculator-scripted)
  WEB_PAGE             the built page (build-web/page)
  KEYPAD_TABLE         the keypad table the build wrote
  CHROMIUM             Chromium, when not the one on PATH

A test that cannot run here is skipped with the reason, printed as
"skipped: what, why"; a run with skips and no failure ends with status 77,
which CTest counts as not run.
"""

import os
import pathlib
import sys

import pytest

TESTS = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(TESTS))
pytest.register_assert_rewrite("web_page")

import keypad  # noqa: E402
import web_page  # noqa: E402

SKIPPED = 77


def built(variable, default):
    path = pathlib.Path(os.environ.get(variable) or TESTS.parent / "build-web" / default)
    if not path.exists():
        pytest.fail(f"{path} is not there (build the web page into build-web, or set {variable})", pytrace=False)
    return path


@pytest.fixture(scope="session")
def node_program():
    return str(built("CALCULATOR_SCRIPTED", "calculator-scripted"))


@pytest.fixture(scope="session")
def page_folder():
    return built("WEB_PAGE", "page")


@pytest.fixture(scope="session")
def keys():
    return keypad.load()


@pytest.fixture(scope="session")
def key(keys):
    return {k.label: k for k in keys}


@pytest.fixture(scope="session")
def server(page_folder):
    served = web_page.Server(page_folder)
    yield served
    served.stop()


def browser_at(scale):
    why = web_page.missing()
    if why:
        pytest.skip(why)
    return web_page.Browser(scale=scale)


@pytest.fixture(scope="module")
def browser():
    """Chromium at a device-pixel ratio of 1, for the whole test file."""
    b = browser_at(1)
    yield b
    b.quit()


@pytest.fixture(scope="module")
def sharp_browser():
    """Chromium at a device-pixel ratio of 2."""
    b = browser_at(2)
    yield b
    b.quit()


# --- Skips: said, and never counted as passed ---------------------------------
# (tests/conftest.py does the same for every Python test once the other tests
# run under pytest; until it is there, this file does it for these.)

if not (TESTS / "conftest.py").exists():
    SKIPS = []
    FAILED = []

    def skip_reason(report):
        reason = report.longrepr[2] if isinstance(report.longrepr, tuple) else str(report.longrepr)
        return reason[len("Skipped: "):] if reason.startswith("Skipped: ") else reason

    def pytest_collectreport(report):
        if report.skipped:
            SKIPS.append((report.nodeid, skip_reason(report)))
        elif report.failed:
            FAILED.append(report.nodeid)

    def pytest_runtest_logreport(report):
        if report.skipped and report.when in ("setup", "call"):
            SKIPS.append((report.nodeid, skip_reason(report)))
        elif report.failed:
            FAILED.append(report.nodeid)

    def pytest_terminal_summary(terminalreporter):
        grouped = {}
        for nodeid, reason in SKIPS:
            grouped.setdefault((nodeid.split("::")[0], reason), []).append(nodeid)
        for (file, reason), nodeids in grouped.items():
            what = nodeids[0] if len(nodeids) == 1 else f"{len(nodeids)} tests of {file}"
            terminalreporter.write_line(f"skipped: {what}, {reason}")

    def pytest_sessionfinish(session, exitstatus):
        if SKIPS and not FAILED and exitstatus in (pytest.ExitCode.OK, pytest.ExitCode.NO_TESTS_COLLECTED):
            session.exitstatus = SKIPPED
