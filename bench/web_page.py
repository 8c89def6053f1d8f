#!/usr/bin/env python3
"""The web page's speed and size, measured side by side in one headless
Chromium run (tests/web/web_page.py drives it).

usage: /usr/bin/python3 bench/web_page.py [--rounds N] [--build DIR] [--scale S]

- Load: from the start of the navigation to the first frame after the last
  label of the keypad is drawn, for the calculator's page and for the least
  page that draws the same 36 labelled boxes (bench/web/minimal.html, the
  keypad table written into it), loaded in turns, N times each, from the
  same local server, with the browser's cache as a visitor has it (and
  again with the cache off). Target: the page's median within 1.2 times the
  minimal page's.
- Press: from the press's pointerdown to the first prompt in the console,
  less the flash's pauses (500 and 200 ms): the program's own time. Target:
  the median within 20 ms.
- Size: the page's WebAssembly and JavaScript compressed with gzip -9.
  Target: at most 200 KB (200 * 1024 bytes). The accuracy report's
  reference, fetched only when its box is ticked, is shown apart, with no
  target.

The exit status is 0 when every target is met, 1 when one is not. The
machine's load falls on both pages alike; the ratios are what counts.
"""

import argparse
import gzip
import json
import pathlib
import shutil
import statistics
import sys
import tempfile
import time

REPO = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(REPO / "tests"))
sys.path.insert(0, str(REPO / "tests" / "web"))
import keypad  # noqa: E402
import web_page  # noqa: E402

SIZE_TARGET = 200 * 1024
LOAD_TARGET = 1.2
PRESS_TARGET_MS = 20.0
PAGE_CODE = ("calculator.wasm", "calculator.js", "page.js")
REFERENCE_CODE = ("accuracy.wasm", "accuracy.js")

# The first animation frame after each label drawn: the last one is the
# frame that shows the whole keypad.
FRAME_PROBE = """
(function() {
  var fillText = CanvasRenderingContext2D.prototype.fillText;
  CanvasRenderingContext2D.prototype.fillText = function() {
    requestAnimationFrame(function() { window.keypadFrame = performance.now(); });
    return fillText.apply(this, arguments);
  };
})();
"""


def sizes(page, names=PAGE_CODE):
    out = {}
    for name in names:
        data = (page / name).read_bytes()
        out[name] = (len(data), len(gzip.compress(data, 9)))
    return out


def folder_with_minimal(page, keys):
    folder = pathlib.Path(tempfile.mkdtemp(prefix="calculator-web-bench-"))
    for item in page.iterdir():
        shutil.copy(item, folder / item.name)
    table = json.dumps([{"label": k.label, "x": k.x, "y": k.y, "w": k.width, "h": k.height}
                        for k in (keys[i] for i in keypad.creation_order(keys))])
    minimal = (REPO / "bench" / "web" / "minimal.html").read_text().replace("/*KEYS*/", table)
    (folder / "minimal.html").write_text(minimal)
    return folder


def load_time(browser, url):
    """Milliseconds from the navigation's start to the frame after the last
    label drawn."""
    browser.driver.get(url)
    browser.wait_state("keypad")
    end = time.monotonic() + web_page.WAIT
    while True:
        labels = browser.js("return drawLog.filter(e => e[0] == 'text').length")
        frame = browser.js("return window.keypadFrame")
        last = browser.js("var t = drawLog.filter(e => e[0] == 'text'); return t.length ? t[t.length - 1][1] : 0")
        if labels >= 36 and frame and frame >= last:
            return frame
        if time.monotonic() > end:
            raise SystemExit(f"{url}: {labels} labels drawn, no frame after them")
        time.sleep(0.01)


def press_time(browser, url, key):
    """Milliseconds from the press to the first prompt on the page."""
    browser.driver.get(url)
    browser.wait_state("keypad")
    browser.js("""
      window.pressedAt = 0; window.promptAt = 0;
      addEventListener('pointerdown', e => { pressedAt = e.timeStamp; }, true);
      new MutationObserver(() => { if (!promptAt) promptAt = performance.now(); })
        .observe(document.getElementById('transcript'), {childList: true});
    """)
    browser.press(*key.centre)
    browser.wait_state("reading")
    pressed, prompt = browser.js("return [pressedAt, promptAt]")
    return prompt - pressed


def median_line(name, values):
    return (f"  {name:<28} median {statistics.median(values):8.1f} ms   "
            f"min {min(values):8.1f}   max {max(values):8.1f}   ({len(values)} runs)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--rounds", type=int, default=20, help="loads and presses of each kind (20)")
    parser.add_argument("--build", default=str(REPO / "build-web"), help="the web build (build-web/)")
    parser.add_argument("--scale", type=float, default=1, help="the device-pixel ratio (1)")
    args = parser.parse_args()
    page = pathlib.Path(args.build) / "page"
    if not (page / "index.html").exists():
        raise SystemExit(f"{page}/index.html is not there: build the page first (bash scripts/bootstrap.sh web)")
    why = web_page.missing()
    if why:
        raise SystemExit(f"skipped: the web benchmark, {why}")
    keys = keypad.load(pathlib.Path(args.build) / "keypad.tsv")
    ok = True

    print("Size (gzip -9):")
    total = 0
    for name, (raw, packed) in sizes(page).items():
        total += packed
        print(f"  {name:<28} {raw:8d} bytes, {packed:8d} compressed")
    print(f"  {'together':<28} {total:8d} compressed = {total / 1024:.1f} KB"
          f" (target {SIZE_TARGET // 1024} KB): {'met' if total <= SIZE_TARGET else 'NOT MET'}")
    ok &= total <= SIZE_TARGET
    print("Fetched only when the accuracy report is asked for (gzip -9):")
    for name, (raw, packed) in sizes(page, REFERENCE_CODE).items():
        print(f"  {name:<28} {raw:8d} bytes, {packed:8d} compressed")

    folder = folder_with_minimal(page, keys)
    server = web_page.Server(folder)
    browser = web_page.Browser(scale=args.scale)
    try:
        browser.cdp("Page.addScriptToEvaluateOnNewDocument", source=FRAME_PROBE)
        calculator, minimal = server.url + "index.html", server.url + "minimal.html"
        for cache in ("cache on", "cache off"):
            browser.cdp("Network.enable")
            browser.cdp("Network.setCacheDisabled", cacheDisabled=cache == "cache off")
            times = {calculator: [], minimal: []}
            for r in range(args.rounds + 1):
                order = (calculator, minimal) if r % 2 else (minimal, calculator)
                for url in order:
                    t = load_time(browser, url)
                    if r:   # the first round warms up the browser and its cache
                        times[url].append(t)
            ratio = statistics.median(times[calculator]) / statistics.median(times[minimal])
            print(f"Load to the whole keypad drawn, {cache}:")
            print(median_line("the calculator's page", times[calculator]))
            print(median_line("36 labelled boxes", times[minimal]))
            met = ratio <= LOAD_TARGET
            print(f"  ratio {ratio:.3f} (target {LOAD_TARGET}): {'met' if met else 'NOT MET'}")
            if cache == "cache on":
                ok &= met

        browser.cdp("Network.setCacheDisabled", cacheDisabled=False)
        print("Press to the first prompt, less the pauses:")
        for label in ("x^n", "Triangle Prop"):
            key = keypad.by_label(keys, label)
            pauses = 500 + round(key.pause * 1000)
            over = [press_time(browser, calculator, key) - pauses for _ in range(args.rounds)]
            print(median_line(f"{label} (pauses {pauses} ms)", over))
            met = statistics.median(over) <= PRESS_TARGET_MS and min(over) >= 0
            print(f"  target: median within {PRESS_TARGET_MS:g} ms, none before the pauses end:"
                  f" {'met' if met else 'NOT MET'}")
            ok &= met
    finally:
        browser.quit()
        server.stop()
        shutil.rmtree(folder, ignore_errors=True)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
