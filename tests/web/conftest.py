"""What the web page's tests share, besides tests/conftest.py.

CTest sets, for each test file (tests/web/CMakeLists.txt):

  CALCULATOR_SCRIPTED  the tests' program under node (build-web/calculator-scripted)
  WEB_PAGE             the built page (build-web/page)
  KEYPAD_TABLE         the keypad table the web build wrote
  CHROMIUM             Chromium, when not the one on PATH
  NATIVE_CALCULATOR_SCRIPTED
                       the native build's scripted program, whose accuracy
                       report the web build's must equal (build/calculator-scripted)
  AXE_CORE             axe-core's axe.min.js (build-web/axe/node_modules/...)

Run by hand, a variable left unset means the build in build-web/.
"""

import os
import pathlib

import pytest

pytest.register_assert_rewrite("web_page")

import web_page  # noqa: E402

WEB_BUILD = pathlib.Path(__file__).resolve().parent.parent.parent / "build-web"
for variable, default in (("CALCULATOR_SCRIPTED", "calculator-scripted"), ("KEYPAD_TABLE", "keypad.tsv"),
                          ("AXE_CORE", "axe/node_modules/axe-core/axe.min.js")):
    os.environ.setdefault(variable, str(WEB_BUILD / default))


@pytest.fixture(scope="session")
def page_folder():
    path = pathlib.Path(os.environ.get("WEB_PAGE") or WEB_BUILD / "page")
    if not (path / "index.html").exists():
        pytest.fail(f"{path}/index.html is not there (build the web page into build-web, or set WEB_PAGE)",
                    pytrace=False)
    return path


@pytest.fixture(scope="session")
def native_scripted():
    """The native build's scripted program; the test is skipped without it."""
    path = os.environ.get("NATIVE_CALCULATOR_SCRIPTED") or str(WEB_BUILD.parent / "build" / "calculator-scripted")
    if not os.access(path, os.X_OK):
        pytest.skip(f"the native program {path} is not built (build build/ first, or set NATIVE_CALCULATOR_SCRIPTED)")
    return path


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


@pytest.fixture
def fresh_browser():
    """Chromium at a device-pixel ratio of 1, with a profile of its own, for
    one test alone."""
    b = browser_at(1)
    yield b
    b.quit()


@pytest.fixture(scope="module")
def sharp_browser():
    """Chromium at a device-pixel ratio of 2."""
    b = browser_at(2)
    yield b
    b.quit()
