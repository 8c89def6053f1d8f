"""The page under an accessibility audit, in headless Chromium: axe-core
(the npm package pinned in tests/web/axe/, installed into the build's axe/
folder by the test command) finds no violation at the keypad, during a
dialog with its input line focused, and at "Run again"; at each of them
every target is at least 24 by 24 CSS pixels; and the input line shows its
focus with a ring.

axe runs its default rules, the best practices among them, and the target
size rule besides. Its colour contrast rule measures the page's text: the
prompts, the standard error's line and the echo.
"""

import os
import pathlib

import pytest

MIN_TARGET = 24     # CSS pixels, across and down

# The elements a person presses or types into, as the page has them.
TARGETS = "button, input, select, textarea, a[href], [role=button], [tabindex]"


@pytest.fixture(scope="module")
def axe_source():
    path = pathlib.Path(os.environ.get("AXE_CORE", ""))
    if not path.is_file():
        pytest.skip(f"axe-core is not installed ({path or 'AXE_CORE'} is not there; "
                    "bash scripts/bootstrap.sh test installs it with npm ci)")
    return path.read_text()


def audit(page, axe_source):
    """axe's violations on the page as it is now, one line each."""
    if not page.js("return typeof axe === 'object'"):
        page.js(axe_source)
    found = page.driver.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "axe.run(document, {rules: {'target-size': {enabled: true}}, resultTypes: ['violations']})"
        ".then(r => done(r.violations.map(v => v.id + ' (' + v.impact + '): '"
        "  + v.nodes.map(n => n.target.join(' ')).join(', '))), e => done(['axe failed: ' + e]));")
    return found


def small_targets(page):
    """The shown targets smaller than MIN_TARGET either way, with their
    sizes."""
    return page.js("""
      return Array.from(document.querySelectorAll(arguments[0])).filter(e => e.getClientRects().length)
        .map(e => [e.id || e.tagName, e.getBoundingClientRect()])
        .filter(([, r]) => r.width < arguments[1] || r.height < arguments[1])
        .map(([name, r]) => name + ' ' + r.width + ' by ' + r.height);""", TARGETS, MIN_TARGET)


def contrast(a, b):
    def luminance(rgb):
        c = [v / 255 for v in rgb]
        c = [v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4 for v in c]
        return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]
    hi, lo = sorted((luminance(a), luminance(b)), reverse=True)
    return (hi + 0.05) / (lo + 0.05)


def ring_sides(focused, plain, box, reach=6):
    """The sides of the box (left, top, right, bottom in device pixels)
    around which the focused screenshot has, within reach pixels outside
    the box, a pixel that differs from the plain one by a contrast of 3:1
    at least."""
    left, top, right, bottom = box
    bands = {
        "left": [(x, y) for x in range(left - reach, left) for y in range(top, bottom)],
        "right": [(x, y) for x in range(right + 1, right + 1 + reach) for y in range(top, bottom)],
        "top": [(x, y) for y in range(top - reach, top) for x in range(left, right)],
        "bottom": [(x, y) for y in range(bottom + 1, bottom + 1 + reach) for x in range(left, right)],
    }
    return {side for side, points in bands.items()
            if any(contrast(focused.pixel(*p), plain.pixel(*p)) >= 3 for p in points)}


def test_no_violation_at_the_three_moments(fresh_browser, server, key, axe_source):
    """At the keypad, during a dialog with the input line focused, and at
    "Run again" (with a line on standard error above it): axe finds
    nothing, and every target is large enough."""
    page = fresh_browser
    page.open(server.url)
    moments = {}
    moments["at the keypad"] = (audit(page, axe_source), small_targets(page))
    page.press(*key["Add(+)"].centre)
    page.wait_state("reading")
    assert page.js("return document.activeElement.id") == "line"
    moments["in a dialog, the input line focused"] = (audit(page, axe_source), small_targets(page))
    # "2,5": a hint on standard error, and the dialog ends.
    page.type_line("2,5")
    page.wait_state("ended")
    assert page.transcript(("err",)), "nothing on standard error to measure"
    assert page.js("return document.activeElement.id") == "again"
    moments["at Run again"] = (audit(page, axe_source), small_targets(page))
    wrong = [f"{moment}: {what}" for moment, (violations, small) in moments.items()
             for what in violations + [f"{t} is smaller than {MIN_TARGET} by {MIN_TARGET}" for t in small]]
    assert not wrong, "\n".join(wrong)


def test_the_input_line_shows_its_focus(fresh_browser, server, key):
    """The focused input line has a ring around it, on every side, that
    stands out from what is there without the focus by 3:1 at least."""
    page = fresh_browser
    page.open(server.url)
    page.press(*key["Add(+)"].centre)
    page.wait_state("reading")
    box = page.js("const r = document.getElementById('line').getBoundingClientRect();"
                  "return [r.left, r.top, r.right, r.bottom]")
    box = [round(v) for v in box[:2]] + [round(v) - 1 for v in box[2:]]
    focused = page.screenshot()
    page.js("document.getElementById('line').blur()")
    assert page.js("return document.activeElement.id") != "line"
    plain = page.screenshot()
    assert ring_sides(focused, plain, box) == {"left", "top", "right", "bottom"}
