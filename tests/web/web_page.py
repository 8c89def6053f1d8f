"""The calculator's web page in a real browser, for the page's tests and the
scripts that measure or picture it.

A Server serves the built page (build-web/page) from a folder on a free
local port, as any static host would: plain files, no special headers. A
Browser is headless Chromium, driven by chromedriver (Debian's
chromium-driver, through python3-selenium), with a fresh profile of its own.
Presses, touches, pen taps and keys are real input events given to the
browser (the DevTools protocol and WebDriver), not events made up in the
page. Every wait is for something the page shows (its data-state, the
transcript), never for a fixed time.
"""

import base64
import http.server
import io
import os
import shutil
import tempfile
import threading
import time

import PIL.Image

WHITE, BLACK = (255, 255, 255), (0, 0, 0)
WAIT = 30.0     # seconds for the page to reach a state before a test fails

# Chromium's options here: no GPU, no network of its own, nothing started
# on the side, a fresh profile. No sandbox either: Chromium will not use it
# as root, and as anyone else it needs user namespaces, which a chroot and
# most containers do not give; the browser opens nothing but the page served
# on this machine's loopback.
CHROMIUM_OPTIONS = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                    "--disable-background-networking", "--disable-component-update", "--disable-sync",
                    "--disable-extensions", "--mute-audio", "--hide-scrollbars", "--no-sandbox"]


def chromium():
    """Chromium's path: $CHROMIUM when set and not empty, else chromium on
    PATH; None when there is none."""
    given = os.environ.get("CHROMIUM")
    if given:
        return shutil.which(given) or (given if os.access(given, os.X_OK) else None)
    for name in ("chromium", "chromium-browser"):
        found = shutil.which(name)
        if found:
            return found
    return None


def chromedriver():
    given = os.environ.get("CHROMEDRIVER")
    return shutil.which(given) if given else shutil.which("chromedriver")


def missing():
    """Why the browser tests cannot run here, or None."""
    try:
        import selenium  # noqa: F401
    except ImportError:
        return "selenium is not installed for this Python (Debian package python3-selenium)"
    if not chromium():
        return "chromium is not installed (Debian package chromium; or set CHROMIUM)"
    if not chromedriver():
        return "chromedriver is not installed (Debian package chromium-driver)"
    return None


class Server:
    """The folder on http://127.0.0.1:PORT/, until stop(). WebAssembly is
    served as application/wasm unless wasm_type says otherwise (an older
    server's application/octet-stream)."""

    def __init__(self, folder, wasm_type="application/wasm"):
        folder = os.fspath(folder)

        class Handler(http.server.SimpleHTTPRequestHandler):
            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=folder, **kwargs)

            def log_message(self, *args):
                pass

        Handler.extensions_map = dict(Handler.extensions_map, **{".wasm": wasm_type, ".js": "text/javascript"})
        self.requests = []
        served = self.requests

        class Counting(Handler):
            def do_GET(self):
                served.append(self.path)
                super().do_GET()

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Counting)
        self.url = f"http://127.0.0.1:{self.httpd.server_address[1]}/"
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()
        self.thread.join()


class Image:
    """A PNG's pixels, as (r, g, b) by (x, y), decoded by Pillow."""

    def __init__(self, data):
        with PIL.Image.open(io.BytesIO(data)) as image:
            assert image.format == "PNG", image.format
            self.image = image.convert("RGB")
        self.width, self.height = self.image.size
        self.pixels = self.image.load()

    def pixel(self, x, y):
        return tuple(self.pixels[x, y])


class Shifted:
    """An Image's pixels from an offset on."""

    def __init__(self, image, dx, dy):
        self.image, self.dx, self.dy = image, dx, dy

    def pixel(self, x, y):
        return self.image.pixel(self.dx + x, self.dy + y)


def rgba(css):
    """A computed CSS colour, "rgb(r, g, b)" or "rgba(r, g, b, a)", as (r,
    g, b, a)."""
    values = [float(v) for v in css[css.index("(") + 1:css.index(")")].replace(",", " ").split()]
    return tuple(int(v) for v in values[:3]) + (values[3] if len(values) > 3 else 1.0,)


def face_pixels_ok(shot, key, scale, inside, outline=BLACK, around=WHITE):
    """Each of the face's four edges is drawn to its last device pixel and
    no further, sharp: an outline as many device pixels wide as the scale
    (rounded), in the colour outline, the colour around beyond it, and
    inside it the colour inside (looked at near the corners, clear of the
    label, which may reach past the sides). Returns what is wrong, or ""."""
    left, top, right, bottom = key.device_box(scale)
    line = max(1, round(scale))
    y, x = top + 2 * line, left + 2 * line
    checks = [("before the left edge", (left - 1, y), around), ("after the right edge", (right + 1, y), around),
              ("above the top edge", (x, top - 1), around), ("below the bottom edge", (x, bottom + 1), around),
              ("inside the left edge", (left + line, y), inside), ("inside the right edge", (right - line, y), inside),
              ("inside the top edge", (x, top + line), inside), ("inside the bottom edge", (x, bottom - line), inside)]
    for d in range(line):
        checks += [("left edge", (left + d, y), outline), ("right edge", (right - d, y), outline),
                   ("top edge", (x, top + d), outline), ("bottom edge", (x, bottom - d), outline)]
    wrong = [f"{what} at {at}: {shot.pixel(*at)}" for what, at, colour in checks if shot.pixel(*at) != colour]
    return f"{key.label}: " + ", ".join(wrong) if wrong else ""


# What the page draws, as it draws it: every fillRect and fillText on a
# canvas, with the time, in the order made; and the changes of the page's
# state and of what it hides, with the time they are seen (at the end of the
# task that made them: never before they were made). Put in place before
# the page's own scripts run.
DRAW_LOG = """
window.drawLog = [];
window.stateLog = [];
(function() {
  var proto = CanvasRenderingContext2D.prototype, fillRect = proto.fillRect, fillText = proto.fillText;
  proto.fillRect = function(x, y, w, h) {
    drawLog.push(['rect', performance.now(), String(this.fillStyle), x, y, w, h]);
    return fillRect.apply(this, arguments);
  };
  proto.fillText = function(text, x, y) {
    drawLog.push(['text', performance.now(), String(this.fillStyle), text, x, y]);
    return fillText.apply(this, arguments);
  };
  new MutationObserver(function(changes) {
    changes.forEach(function(c) {
      var what = c.attributeName === 'hidden' ? c.target.id + ' hidden' : 'state';
      stateLog.push([performance.now(), what, c.attributeName === 'hidden' ? c.target.hidden : c.target.dataset.state]);
    });
  }).observe(document, {subtree: true, attributes: true, attributeFilter: ['data-state', 'hidden']});
})();
"""


class Browser:
    """Headless Chromium with a fresh profile, at a device-pixel ratio."""

    def __init__(self, scale=1, width=640, height=900):
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service

        self.profile = tempfile.mkdtemp(prefix="calculator-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = chromium()
        for option in CHROMIUM_OPTIONS + [f"--user-data-dir={self.profile}",
                                          f"--window-size={width},{height}",
                                          f"--force-device-scale-factor={scale}"]:
            options.add_argument(option)
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        self.scale = scale
        self.driver = webdriver.Chrome(service=Service(chromedriver()), options=options)
        self.cdp("Page.enable")
        self.cdp("Page.addScriptToEvaluateOnNewDocument", source=DRAW_LOG)

    def quit(self):
        try:
            self.driver.quit()
        finally:
            shutil.rmtree(self.profile, ignore_errors=True)

    def cdp(self, command, **params):
        return self.driver.execute_cdp_cmd(command, params)

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def open(self, url):
        self.driver.get(url)
        self.wait_state("keypad")
        left, top, width, height = self.canvas_box()
        assert left + width <= self.js("return innerWidth") and top + height <= self.js("return innerHeight"), \
            "the keypad does not fit the browser's window"

    # --- What the page shows ---

    def state(self):
        return self.js("return document.querySelector('main').dataset.state")

    def wait_state(self, *states, timeout=WAIT):
        """Waits until the page's state is one of states, and returns it."""
        end = time.monotonic() + timeout
        while True:
            now = self.state()
            if now in states:
                return now
            if time.monotonic() > end:
                raise AssertionError(f"the page is {now!r}, not {' or '.join(states)}, after {timeout} s;"
                                     f" transcript {self.transcript()!r}; console {self.console_log()!r}")
            time.sleep(0.01)

    def transcript(self, kinds=("out", "err", "echo")):
        """The console's text: the program's output (out), its standard
        error (err) and the echo of what was typed (echo), in order."""
        return self.js("return Array.from(document.getElementById('transcript').children)"
                       ".filter(s => arguments[0].includes(s.className)).map(s => s.textContent).join('')",
                       list(kinds))

    def output(self):
        """Standard output as the console shows it, as bytes."""
        return self.transcript(("out",)).encode("utf-8")

    def console_log(self):
        return [entry["message"] for entry in self.driver.get_log("browser")]

    def canvas_box(self):
        """The canvas's left, top, width and height in CSS pixels."""
        return self.js("const r = document.querySelector('#keypad canvas').getBoundingClientRect();"
                       "return [r.left, r.top, r.width, r.height]")

    def screenshot(self):
        shot = self.cdp("Page.captureScreenshot", format="png")
        return Image(base64.b64decode(shot["data"]))

    def canvas_screenshot(self):
        """A screenshot whose pixel (x, y) is the canvas's device pixel (x,
        y): the screenshot is of the viewport in device pixels, and the
        canvas's device pixels start at its corner."""
        shot = self.screenshot()
        left, top, _, _ = self.canvas_box()
        return Shifted(shot, round(left * self.scale), round(top * self.scale))

    def canvas_pixels(self):
        """The canvas's own pixels (what the page drew on it, whatever lies
        over it on the page), as an Image."""
        url = self.js("return document.querySelector('#keypad canvas').toDataURL('image/png')")
        return Image(base64.b64decode(url.split(",", 1)[1]))

    def system_colours(self, *names):
        """The system colours as the page resolves them, each (r, g, b) as
        it shows on Canvas (a translucent one mixed with Canvas)."""
        given = self.js("const d = document.createElement('div'), out = {}; document.body.append(d);"
                        "for (const n of arguments[0]) { d.style.color = n; out[n] = getComputedStyle(d).color; }"
                        "d.remove(); return out;", ["Canvas"] + list(names))
        canvas = rgba(given["Canvas"])[:3]
        colours = {}
        for name in names:
            r, g, b, a = rgba(given[name])
            colours[name] = tuple(round(c * a + under * (1 - a)) for c, under in zip((r, g, b), canvas))
        colours["Canvas"] = canvas
        return colours

    def draw_log(self):
        return self.js("return drawLog")

    def state_log(self):
        return self.js("return stateLog")

    # --- What a person does ---

    def at(self, x, y):
        """The viewport point at the middle of keypad pixel (x, y)."""
        left, top, width, height = self.canvas_box()
        return left + (x + 0.5) * width / 500, top + (y + 0.5) * height / 700

    def press(self, x, y, pointer="mouse"):
        """A press at keypad pixel (x, y): a left-button click, a tap of a
        finger or of a pen."""
        px, py = self.at(x, y)
        if pointer == "touch":
            self.cdp("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": px, "y": py}])
            self.cdp("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
            return
        self.cdp("Input.dispatchMouseEvent", type="mouseMoved", x=px, y=py, pointerType=pointer)
        for kind in ("mousePressed", "mouseReleased"):
            self.cdp("Input.dispatchMouseEvent", type=kind, x=px, y=py, button="left", buttons=1,
                     clickCount=1, pointerType=pointer)

    def keys(self, *keys):
        """Keys typed into whatever has the focus (WebDriver's key codes for
        the special ones: selenium's Keys)."""
        from selenium.webdriver.common.action_chains import ActionChains
        ActionChains(self.driver).send_keys(*keys).perform()

    def ctrl(self, key):
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.keys import Keys
        ActionChains(self.driver).key_down(Keys.CONTROL).send_keys(key).key_up(Keys.CONTROL).perform()

    def type_line(self, text):
        """A line typed on the console's input line and ended by Enter."""
        from selenium.webdriver.common.keys import Keys
        self.driver.find_element("id", "line").send_keys(text + Keys.ENTER)

    def run_again(self):
        self.driver.find_element("id", "again").click()
        self.wait_state("keypad")


def play(browser, case, pointer="mouse"):
    """A case of a table (tests/run_cases.py) in the page, as a person
    would play it: the press, then the input typed line by line, a last
    line without its end given by Ctrl-D, and Ctrl-D for the end of input
    whenever the dialog reads again; one key for each key wait. Returns
    the output, as bytes, once the page says the run has ended."""
    from selenium.webdriver.common.keys import Keys
    x, y = (int(v) for v in case["click"].split(","))
    browser.press(x, y, pointer)
    text = case["input"].decode("latin-1")
    lines = text.split("\n")
    pieces = [line + "\n" for line in lines[:-1]] + ([lines[-1]] if lines[-1] else [])
    while True:
        state = browser.wait_state("reading", "key", "ended")
        if state == "ended":
            return browser.output()
        if state == "key":
            browser.keys("q")
            continue
        if pieces:
            piece = pieces.pop(0)
            line = browser.driver.find_element("id", "line")
            if piece.endswith("\n"):
                line.send_keys(piece[:-1] + Keys.ENTER)
            else:
                line.send_keys(piece)
                browser.ctrl("d")
        else:
            browser.ctrl("d")
