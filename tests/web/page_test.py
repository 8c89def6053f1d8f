"""The web page in a real browser: headless Chromium, pressed with real
mouse, touch and pen input and typed into with real keys (web_page.py).

The page is served from a local folder with no special headers. Each test
waits for what the page shows (its state, its text), never for a time.
"""

import glob
import os
import shutil
import subprocess
import time

import pytest

import keypad
import run_cases
import web_page
from web_page import BLACK, WHITE, face_pixels_ok

CASES = os.path.join(os.path.dirname(run_cases.__file__), "cases")

# Besides the first case of every button: the key wait after a product, and
# after a product refused; negative numbers at the bottom of the subnormals,
# a double's and a float's, which the page's C library reads as the native
# program does only by their magnitude.
EXTRA_CASES = ("matrix product of 2 by 2 matrices",
               "matrix product of 2 by 3 and 2 by 3 is refused, no element read",
               "add minus half the smallest subnormal, written in full, is -0",
               "add a negative number just beyond one and a half times the smallest subnormal",
               "complex parts are floats: a negative number just beyond half the smallest subnormal")
POINTERS = ("mouse", "touch", "pen")


def page_cases():
    """The cases the page plays: every press at one pixel the tables pin
    (the hit edges; each in turn by mouse, finger and pen), the first case
    of each button, and EXTRA_CASES."""
    chosen, ids, labels = [], [], set()
    for table in sorted(glob.glob(os.path.join(CASES, "*.txt"))):
        for case in run_cases.parse(table):
            if case["status"] != 0 or case["stack"]:
                continue
            if case["press"] is None:
                pointer = POINTERS[sum(1 for c in chosen if c[1] is not None) % len(POINTERS)]
                chosen.append((case, pointer))
            elif case["press"] not in labels or case["name"] in EXTRA_CASES:
                labels.add(case["press"])
                chosen.append((case, None))
    for case, pointer in chosen:
        ids.append(f"{case['name']} ({pointer})" if pointer else case["name"])
    return [pytest.param(case, pointer or "mouse", id=name) for (case, pointer), name in zip(chosen, ids)]


@pytest.fixture(scope="session")
def node_output(calculator_scripted):
    """What the tests' program under node writes for a press and an input."""
    def run(press, given):
        result = subprocess.run([calculator_scripted], input=given, stdout=subprocess.PIPE, timeout=60,
                                env=dict(os.environ, KEYPAD_CLICK="%d,%d" % press), check=True)
        return result.stdout
    return run


@pytest.fixture
def page(browser, server):
    """The page loaded afresh, its keypad waiting for the press."""
    browser.open(server.url)
    return browser


@pytest.mark.parametrize("case, pointer", page_cases())
def test_case_in_the_page(page, case, pointer):
    """The page gives the bytes the table expects, a partial last line
    included, and says that the run has ended."""
    got = web_page.play(page, case, pointer)
    assert got == case["output"], (
        f"{case['name']} ({case['where']}) by {pointer}\n"
        + run_cases.describe_output(case["output"], got, case["blocks"]))
    assert page.js("return document.getElementById('ended-text').textContent") == "The calculator has ended."
    assert page.js("return document.getElementById('keypad').hidden")


def test_input_is_echoed_and_the_prompt_shows_before_the_read(page, key, node_output):
    """A prompt with no line end is on the page while the dialog waits for
    its reply; what is typed is echoed after it, as edited (Backspace); the
    key wait takes one key, not echoed, and no Enter."""
    from selenium.webdriver.common.keys import Keys
    matrix = key["Matrix"].centre
    page.press(*matrix)
    page.wait_state("reading")
    page.type_line("2" + Keys.BACKSPACE + "3")
    page.wait_state("reading")
    assert page.transcript() == ("Give choice 1.Addition 2.Subtraction 3.Multiplication\n3\n"
                                 "Enter rows and columns of first matrix:")
    for line in ("1 1", "1 1", "6", "7"):
        page.type_line(line)
    assert page.wait_state("key", "ended") == "key"
    before = page.transcript()
    assert page.output() == node_output(matrix, b"3\n1 1\n1 1\n6\n7\n")
    assert before.endswith("7\n\nThe new matrix is:\n42 \n"), before
    page.keys("x")
    page.wait_state("ended")
    assert page.transcript() == before


def test_end_of_input(page, key):
    """Ctrl-D on an empty line is the end of input: the dialog goes on with
    nothing read, as with a pipe that ends."""
    page.press(*key["Add(+)"].centre)
    page.wait_state("reading")
    page.ctrl("d")
    page.wait_state("ended")
    assert page.output() == b"Enter first number\nEnter second number\nSum is0"


@pytest.mark.parametrize("which", ["ratio 1", "ratio 2"])
def test_keypad_drawn_sharp_at_the_device_pixel_ratio(request, server, keys, which):
    """The 36 faces, each edge to its last device pixel at the page's
    ratio, and every label on its face; drawn from the shapes in their
    order of creation, each label after its face."""
    b = request.getfixturevalue("browser" if which == "ratio 1" else "sharp_browser")
    b.open(server.url)
    scale = b.scale
    assert b.js("return devicePixelRatio") == scale
    _, _, width, height = b.canvas_box()
    assert (width, height) == (500, 700)
    shot = b.canvas_screenshot()
    problems = [p for k in keys if (p := face_pixels_ok(shot, k, scale, WHITE))]
    assert not problems, "\n".join(problems)
    for k in keys:
        l, t, r, bt = k.device_box(scale)
        cy = round(k.y * scale)
        ink = [shot.pixel(x, cy) for x in range(l + 2, r - 1)]
        assert any(p != WHITE for p in ink), f"{k.label}: no label drawn on the face"
    texts = [entry[3] for entry in b.draw_log() if entry[0] == "text"]
    created = [keys[i].label for i in keypad.creation_order(keys)]
    assert texts == created


def press_log(b, key):
    """The face's fills and outlines after the press, as (time, colour,
    filled), from what the page drew."""
    left, top, right, bottom = key.device_box(b.scale)
    box = [left, top, right + 1 - left, bottom + 1 - top]
    out = []
    for kind, when, colour, *rest in b.draw_log():
        if kind != "rect":
            continue
        if rest == box:
            out.append((when, colour, True))
        elif rest[:3] == box[:3] and rest[3] != box[3]:
            out.append((when, colour, False))   # the outline's top edge
    return out


@pytest.mark.parametrize("label", ["x^n", "Triangle Prop"])
def test_flash_and_pauses(page, key, label):
    """The pressed face turns red, stays red for the 500 ms pause, turns
    white, back to its black outline, and the keypad gives way to the
    console after the closing pause (100 ms for Triangle Prop, 200 ms
    for the others)."""
    k = key[label]
    start = len(page.draw_log())
    page.press(*k.centre)
    page.wait_state("reading")
    log = press_log(page, k)
    colours = [(colour, filled) for _, colour, filled in log]
    # The repaints of the flash: filled (still black), red, white; then the
    # outline white, then black.
    assert ("#ff0000", True) in colours, colours
    red = next(t for t, c, f in log if (c, f) == ("#ff0000", True))
    white = next(t for t, c, f in log if (c, f) == ("#ffffff", True) and t > red)
    black = next(t for t, c, f in log if (c, f) == ("#000000", False) and t > white)
    assert colours[-5:] == [("#000000", True), ("#ff0000", True), ("#ffffff", True),
                            ("#ffffff", False), ("#000000", False)], colours
    closed = next(t for t, what, value in page.state_log() if what == "keypad hidden" and value and t > black)
    assert white - red >= 499.5, f"red for {white - red:.1f} ms"
    pause = round(k.pause * 1000)
    assert closed - black >= pause - 0.5, f"closed {closed - black:.1f} ms after the flash"
    assert len(page.draw_log()) > start


def test_keyboard(page, key, keys):
    """Tab gives the first button the focus, drawn as an inverted face and
    told to screen readers; the arrows move it; Enter presses it; Escape
    ends without a dialog."""
    from selenium.webdriver.common.keys import Keys
    page.keys(Keys.TAB)
    assert page.js("return document.activeElement.id") == "keypad"
    assert page.js("return document.getElementById('keypad').getAttribute('aria-activedescendant')") == "button-1"
    assert face_pixels_ok(page.canvas_screenshot(), key["Add(+)"], 1, BLACK) == ""
    page.keys(Keys.ARROW_RIGHT, Keys.ARROW_RIGHT)
    active = page.js("return document.getElementById('keypad').getAttribute('aria-activedescendant')")
    assert page.js("return document.getElementById(arguments[0]).textContent", active) == "Multi(X)"
    page.keys(Keys.ENTER)
    page.wait_state("reading")
    page.type_line("3")
    page.type_line("4")
    page.wait_state("ended")
    assert page.output() == b"Enter first number\nEnter second number\nProduct is12"
    page.run_again()
    page.keys(Keys.TAB, Keys.ESCAPE)
    page.wait_state("ended")
    assert page.transcript() == ""


def test_screen_readers_hear_every_button_and_the_console(page, keys):
    """Every button is a button to the accessibility tree, named by its
    label, in the keypad's order; the console is a log, read as it
    arrives, and the input line has a name."""
    tree = page.cdp("Accessibility.getFullAXTree")["nodes"]

    def value(node, field):
        return (node.get(field) or {}).get("value")

    buttons = [value(n, "name") for n in tree if value(n, "role") == "button" and not n.get("ignored")]
    assert buttons == [k.label for k in keys]
    # A screen reader's press is a click on the button's element.
    page.js("document.getElementById('button-1').click()")
    page.wait_state("reading")
    assert page.output() == b"Enter first number\n"
    tree = page.cdp("Accessibility.getFullAXTree")["nodes"]
    roles = {value(n, "role"): n for n in tree if not n.get("ignored")}
    assert "log" in roles
    assert value(roles["textbox"], "name") == "Input"


def test_run_again(page, key, server, node_output):
    """After a run, Run again brings the keypad back, drawn afresh, for a
    new run of its own; nothing is fetched again."""
    page.press(*key["e^x"].centre)
    page.wait_state("reading")
    page.type_line("0")
    page.wait_state("ended")
    assert page.output() == node_output(key["e^x"].centre, b"0\n")
    fetched = len(server.requests)
    page.run_again()
    assert page.transcript() == ""
    assert face_pixels_ok(page.canvas_screenshot(), key["e^x"], 1, WHITE) == ""
    page.press(*key["ln"].centre)
    page.wait_state("reading")
    page.type_line("1")
    page.wait_state("ended")
    assert page.output() == node_output(key["ln"].centre, b"1\n")
    assert len(server.requests) == fetched


@pytest.fixture
def plain_server(page_folder):
    """The page from a server that does not call the program WebAssembly
    (an older one's application/octet-stream)."""
    served = web_page.Server(page_folder, wasm_type="application/octet-stream")
    yield served
    served.stop()


def test_served_as_plain_bytes(fresh_browser, plain_server, key, node_output):
    """A server that does not call the program WebAssembly (an older one's
    application/octet-stream) serves a page that works all the same."""
    b = fresh_browser
    b.open(plain_server.url)
    b.press(*key["Add(+)"].centre)
    b.wait_state("reading")
    b.type_line("1")
    b.type_line("2")
    b.wait_state("ended")
    assert b.output() == node_output(key["Add(+)"].centre, b"1\n2\n")


def test_on_a_narrow_screen(browser, server, keys):
    """On a phone's screen, 360 CSS pixels wide at a ratio of 3, the keypad
    shrinks to the page's width and is drawn at its own device pixels (2.16
    to a keypad pixel), each face's edges to their last one; a finger's
    press still lands on the keypad pixel under it."""
    browser.cdp("Emulation.setDeviceMetricsOverride", width=360, height=740, deviceScaleFactor=3, mobile=True)
    try:
        browser.open(server.url)
        end = time.monotonic() + web_page.WAIT
        while browser.js("return document.querySelector('#keypad canvas').width") != 1080:
            assert time.monotonic() < end, "the canvas never took the screen's pixels"
            time.sleep(0.01)
        left, top, width, height = browser.canvas_box()
        assert (left, width) == (0, 360)
        shot = browser.screenshot()
        problems = [p for k in keys if (p := face_pixels_ok(shot, k, 1080 / 500, WHITE))]
        assert not problems, "\n".join(problems)
        for x, y, label in ((350, 213, "nPr"), (350, 212, None), (75, 75, "Add(+)"), (76, 50, None)):
            browser.open(server.url)
            browser.press(x, y, "touch")
            state = browser.wait_state("reading", "ended")
            pressed = keypad.index_at(keys, x, y)
            assert (state == "reading") == (label is not None) == (pressed is not None), (x, y, state)
            if label:
                assert keys[pressed].label == label
    finally:
        browser.cdp("Emulation.clearDeviceMetricsOverride")


# The accuracy report: the box, off by default, makes the next run start
# with --accuracy; the report comes below the console. These cases give
# lines of every kind: a float's store, a linear system's exact solution, a
# 32-bit wrap reported at the key wait (before the key), no real value.
ACCURACY_CASES = ("cos of 89", "linear 3 equations", "matrix product wraps modulo 2^32",
                  "log of a negative is -inf")


def table_case(name):
    return next(case for table in sorted(glob.glob(os.path.join(CASES, "*.txt")))
                for case in run_cases.parse(table) if case["name"] == name)


@pytest.fixture(scope="session")
def node_report(calculator_scripted):
    """The report of the tests' program under node for a case: its standard
    error with --accuracy, the native one byte for byte (node_accuracy_test.py)."""
    def run(case):
        return run_cases.execute(calculator_scripted, dict(case, args=["--accuracy"], stack=None)).stderr.decode("ascii")
    return run


def report(b):
    """The report's text below the console, or None while it is hidden."""
    return b.js("return document.getElementById('report').hidden ? null :"
                " document.getElementById('report-lines').textContent")


def with_accuracy(b):
    """Ticks the box as a person does, then ends the run that waits at its
    keypad (Escape) and starts the next one, which reports."""
    from selenium.webdriver.common.keys import Keys
    b.driver.find_element("id", "accuracy").click()
    assert b.js("return document.getElementById('accuracy').checked")
    b.keys(Keys.ESCAPE)
    b.wait_state("ended")
    b.run_again()


def test_accuracy_report_is_off_by_default(page, server):
    """The box is not ticked when the page loads, and the run reports
    nothing: no report below the console, nothing of the reference fetched."""
    assert not page.js("return document.getElementById('accuracy').checked")
    case = table_case("cos of 89")
    assert web_page.play(page, case) == case["output"]
    assert report(page) is None
    assert not [path for path in server.requests if "accuracy" in path]


@pytest.mark.parametrize("name", ACCURACY_CASES)
def test_accuracy_report_below_the_console(page, name, node_report):
    """With the box ticked the next run's standard output is the same bytes
    and its report is shown below the console, the lines the program
    writes under node, as selectable text in a region a screen reader
    reads."""
    case = table_case(name)
    with_accuracy(page)
    assert web_page.play(page, case) == case["output"]
    assert page.js("return document.getElementById('ended-text').textContent") == "The calculator has ended."
    expected = node_report(case)
    assert expected.startswith("calculator: "), expected
    assert report(page) == expected
    assert page.transcript(("err",)) == ""
    below = page.js("var c = document.getElementById('console').getBoundingClientRect(),"
                    " r = document.getElementById('report').getBoundingClientRect(); return r.top >= c.bottom")
    assert below
    # Selected whole, the text is the report (the browser leaves out the
    # last line end).
    page.js("getSelection().selectAllChildren(document.getElementById('report-lines'))")
    assert page.js("return getSelection().toString()") == expected.removesuffix("\n")
    tree = page.cdp("Accessibility.getFullAXTree")["nodes"]
    by_id = {n["nodeId"]: n for n in tree}

    def value(node, field):
        return (node.get(field) or {}).get("value")

    def texts(node):
        if node.get("ignored"):
            return []
        own = [value(node, "name")] if value(node, "role") == "StaticText" else []
        return own + [t for child in node.get("childIds", []) for t in texts(by_id[child])]

    region = next(n for n in tree if value(n, "role") == "region" and value(n, "name") == "Accuracy report"
                  and not n.get("ignored"))
    log = next(by_id[c] for c in region.get("childIds", []) if value(by_id[c], "role") == "log")
    heard = "".join(texts(log))
    for line in expected.splitlines():
        assert line in heard, f"{line!r} is not in the accessibility tree's log: {heard!r}"


@pytest.fixture
def server_without_reference(page_folder, tmp_path):
    """The page served without the reference's WebAssembly."""
    folder = tmp_path / "page"
    shutil.copytree(page_folder, folder)
    (folder / "accuracy.wasm").unlink()
    served = web_page.Server(folder)
    yield served
    served.stop()


def test_accuracy_report_without_its_reference(fresh_browser, server_without_reference):
    """A reference that cannot be fetched is one line below the console
    that says why; the dialog's output and its end are those of any run."""
    b = fresh_browser
    b.open(server_without_reference.url)
    with_accuracy(b)
    case = table_case("cos of 89")
    assert web_page.play(b, case) == case["output"]
    assert b.js("return document.getElementById('ended-text').textContent") == "The calculator has ended."
    assert report(b) == "calculator: no accuracy report: accuracy.wasm: 404 File not found\n"
