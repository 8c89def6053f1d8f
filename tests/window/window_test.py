#!/usr/bin/env python3
"""Real-window tests of the calculator under a private Xvfb server.

usage: window_test.py CALCULATOR WINDOW_TOOL TEST
       window_test.py --list      the tests, for CTest

Each test starts its own Xvfb on a free display, runs the calculator on it,
looks at the window with xwininfo and window_tool (screenshots, close
requests) and drives it with xdotool as a person would. Xvfb and the
calculator are always stopped, and are killed with this script if it dies.
"""

import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import keypad  # noqa: E402
from checks import Failure, Skipped, check  # noqa: E402
import xvfb  # noqa: E402

# The keypad, loaded when a test runs: KEYS in hit-test order, KEY by label,
# ADD the centre of "Add(+)" and GAP a point between buttons.
KEYS = KEY = ADD = GAP = None


def load_keys():
    global KEYS, KEY, ADD, GAP
    KEYS = keypad.load()
    KEY = {k.label: k for k in KEYS}
    ADD = KEY["Add(+)"].centre
    # From the centre of "Add(+)" diagonally down and to the right, the
    # first pixel on no face.
    GAP = next((ADD[0] + d, ADD[1] + d) for d in range(1, 200)
               if keypad.index_at(KEYS, ADD[0] + d, ADD[1] + d) is None)

WHITE, BLACK, RED = (255, 255, 255), (0, 0, 0), (255, 0, 0)
# Rows around a label's centre that its text may cover, and columns on
# either side (labels may be wider than their face).
LABEL_HALF_HEIGHT, LABEL_HALF_WIDTH = 10, 50
READY_TIMEOUT, EXIT_TIMEOUT = 10.0, 10.0
SCREEN = "800x800x24"
PRESS_AT_MAP_RUNS = 20


def face_box(key):
    """Whole pixels of a face, both ends included: ceil(c - s/2)..floor(c + s/2)."""
    return key.box


def scaled_box(key, scale):
    """The device pixels of a face in a window drawn at a scale: keypad
    pixel p becomes pixels ceil(p * scale) to ceil((p + 1) * scale) - 1."""
    x0, y0, x1, y1 = face_box(key)
    return (math.ceil(x0 * scale), math.ceil(y0 * scale),
            math.ceil((x1 + 1) * scale) - 1, math.ceil((y1 + 1) * scale) - 1)


def window_size(scale):
    return math.ceil(500 * scale), math.ceil(700 * scale)


def outline_width(scale):
    """Outlines are the scale wide, rounded to whole pixels."""
    return max(1, math.floor(scale + 0.5))


def screen(size):
    """Runs the test on an Xvfb screen of this size (WxHxD)."""
    def mark(test):
        test.screen = size
        return test
    return mark


class Image:
    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    @staticmethod
    def from_ppm(data):
        fields, pos = [], 0
        while len(fields) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            end = pos
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[pos:end])
            pos = end
        check(fields[0] == b"P6" and fields[3] == b"255", "unexpected screenshot format")
        width, height = int(fields[1]), int(fields[2])
        return Image(width, height, data[pos + 1:pos + 1 + width * height * 3])

    def __getitem__(self, xy):
        i = (xy[1] * self.width + xy[0]) * 3
        return tuple(self.rgb[i:i + 3])

    def save_png(self, path):
        rows = b"".join(b"\0" + self.rgb[y * self.width * 3:(y + 1) * self.width * 3]
                        for y in range(self.height))

        def chunk(kind, body):
            return (struct.pack(">I", len(body)) + kind + body
                    + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n"
                    + chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0))
                    + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


class Session:
    """A private Xvfb with at most one calculator running on it."""

    def __init__(self, calculator, tool, screen=SCREEN):
        self.calculator, self.tool, self.screen = calculator, tool, screen
        self.xvfb = self.calc = self.window = None
        self.tmp = tempfile.TemporaryDirectory()

    def __enter__(self):
        for program in ("Xvfb", "xdotool", "xwininfo"):
            check(shutil.which(program), f"{program} not found (Debian packages xvfb, xdotool, x11-utils)")
        self.xvfb_log = open(os.path.join(self.tmp.name, "xvfb.log"), "w+b")
        try:
            self.start_xvfb()
        except BaseException:
            self.__exit__()
            raise
        return self

    def start_xvfb(self):
        self.xvfb = xvfb.Xvfb(self.screen, log=self.xvfb_log)
        try:
            display = self.xvfb.start()
        except xvfb.XvfbError as e:
            raise Failure(f"{e}:\n" + self.xvfb_output())
        # The user's own scale setting must not reach the calculator.
        self.env = {k: v for k, v in os.environ.items() if k != "CALCULATOR_SCALE"}
        self.env["DISPLAY"] = display

    def __exit__(self, *exc):
        if self.calc and self.calc.poll() is None:
            self.calc.kill()
            self.calc.wait()
        if self.xvfb:
            self.xvfb.stop()
        self.xvfb_log.close()
        self.tmp.cleanup()
        return False

    def xvfb_output(self):
        self.xvfb_log.seek(0)
        return self.xvfb_log.read().decode(errors="replace")

    def run(self, *command, timeout=5.0):
        return subprocess.run(command, env=self.env, stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=timeout, preexec_fn=xvfb.die_with_parent)

    def start(self, stdin=b"", env=None, closed=()):
        """Starts the calculator with the given standard input, or with a
        pipe (self.calc.stdin) when stdin is None, env added to its
        environment and the descriptors in closed closed."""
        if self.window:
            self.wait_window_gone()
        self.out = open(os.path.join(self.tmp.name, "stdout"), "w+b")
        self.err = open(os.path.join(self.tmp.name, "stderr"), "w+b")
        if stdin is None:
            stdin_file = subprocess.PIPE
        else:
            stdin_file = open(os.path.join(self.tmp.name, "stdin"), "w+b")
            stdin_file.write(stdin)
            stdin_file.seek(0)

        def prepare():
            xvfb.die_with_parent()
            for fd in closed:
                os.close(fd)

        self.calc = subprocess.Popen([self.calculator], env=dict(self.env, **(env or {})), stdin=stdin_file,
                                     stdout=self.out, stderr=self.err, preexec_fn=prepare)
        if stdin is not None:
            stdin_file.close()

    def wait_output(self, text):
        """Waits until the calculator has written text on standard output."""
        deadline = time.monotonic() + EXIT_TIMEOUT
        while time.monotonic() < deadline:
            self.expect_running()
            self.out.seek(0)
            if text in self.out.read():
                return
            time.sleep(0.05)
        raise Failure(f"the calculator never wrote {text!r}")

    def finish(self, timeout=EXIT_TIMEOUT):
        """Waits for the calculator to end; returns (status, stdout, stderr)."""
        try:
            status = self.calc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the calculator was still running after {timeout} s")
        self.out.seek(0)
        self.err.seek(0)
        return status, self.out.read(), self.err.read()

    def expect_running(self):
        if self.calc.poll() is not None:
            status, out, err = self.finish()
            raise Failure(f"the calculator ended (status {status}, stdout {out!r}, stderr {err!r})")

    def find_window(self):
        deadline = time.monotonic() + READY_TIMEOUT
        while time.monotonic() < deadline:
            self.expect_running()
            found = self.run("xdotool", "search", "--onlyvisible", "--name", "^Calculator$")
            ids = found.stdout.split()
            if found.returncode == 0 and ids:
                check(len(ids) == 1, f"more than one window named Calculator: {ids}")
                self.window = ids[0].decode()
                return self.window
            time.sleep(0.05)
        raise Failure("no visible window named Calculator appeared")

    def wait_window_gone(self):
        """Waits until the server has removed the window of a calculator
        that ended, so that the next run's window is not mistaken for it."""
        deadline = time.monotonic() + READY_TIMEOUT
        while self.run("xdotool", "search", "--onlyvisible", "--name", "^Calculator$").stdout.split():
            check(time.monotonic() < deadline, "the window of the last run stayed on the screen")
            time.sleep(0.01)
        self.window = None

    def screenshot(self):
        path = os.path.join(self.tmp.name, "shot.ppm")
        if self.run(self.tool, "shot", self.window, path).returncode != 0:
            return None
        with open(path, "rb") as f:
            return Image.from_ppm(f.read())

    def wait_ready(self, scale=1):
        """Waits until the keypad is drawn and the calculator waits for its press."""
        self.find_window()
        # The window appears when the calculator waits for its press, and
        # hears presses from then on; it is ready once the label of the last
        # button made shows.
        x0, y0, x1, y1 = scaled_box(max(KEYS, key=lambda k: k.created), scale)
        deadline = time.monotonic() + READY_TIMEOUT
        while time.monotonic() < deadline:
            self.expect_running()
            img = self.screenshot()
            if img and any(img[x, y] != WHITE for x in range(x0 + 1, x1) for y in range(y0 + 1, y1)):
                return img
            time.sleep(0.05)
        raise Failure("the keypad was not drawn")

    def xdotool(self, *args):
        done = self.run("xdotool", *args)
        check(done.returncode == 0, f"xdotool {' '.join(args)} failed: {done.stderr.decode()}")

    def press(self, x, y, button=1):
        self.xdotool("mousemove", "--window", self.window, str(x), str(y), "click", str(button))


def expect_outcome(outcome, status, stdout, stderr=b""):
    check(outcome == (status, stdout, stderr),
          f"expected status {status}, stdout {stdout!r}, stderr {stderr!r}; got {outcome!r}")


def expect_one_line(text, what):
    check(text.endswith(b"\n") and text.count(b"\n") == 1 and len(text) > 1,
          f"{what} should be one line, got {text!r}")


def on_outline(box, line, x, y):
    """True when (x, y) lies on the outline, line pixels wide, of the box."""
    x0, y0, x1, y1 = box
    return (x0 <= x <= x1 and y0 <= y <= y1
            and (x < x0 + line or x > x1 - line or y < y0 + line or y > y1 - line))


def label_zone(img, key, scale):
    """The pixels around a button's point that its label may cover."""
    cx, cy = key.centre[0] * scale, key.centre[1] * scale
    half_height, half_width = LABEL_HALF_HEIGHT * scale, LABEL_HALF_WIDTH * scale
    return [(x, y) for x in range(max(0, math.ceil(cx - half_width)), min(img.width, math.floor(cx + half_width) + 1))
            for y in range(math.ceil(cy - half_height), math.floor(cy + half_height) + 1)]


def label_ink(img, key, scale):
    """The box (x0, y0, x1, y1) of a label's ink off its face's outline, or None."""
    box, line = scaled_box(key, scale), outline_width(scale)
    ink = [p for p in label_zone(img, key, scale) if img[p] != WHITE and not on_outline(box, line, *p)]
    if not ink:
        return None
    return (min(p[0] for p in ink), min(p[1] for p in ink), max(p[0] for p in ink), max(p[1] for p in ink))


def keypad_faults(img, scale=1):
    """Everything wrong with a screenshot of the waiting keypad, drawn at the scale."""
    faults = []
    if (img.width, img.height) != window_size(scale):
        return [f"screenshot is {img.width}x{img.height}"]
    line = outline_width(scale)
    half_height = LABEL_HALF_HEIGHT * scale
    allowed = set()
    for key in KEYS:
        label, cx, cy = key.label, key.centre[0] * scale, key.centre[1] * scale
        box = x0, y0, x1, y1 = scaled_box(key, scale)
        # The inner edge of the outline.
        i0, j0, i1, j1 = x0 + line - 1, y0 + line - 1, x1 - line + 1, y1 - line + 1
        # Away from the label's rows only the outline may be dark: black on
        # the edge, white one pixel outside and one pixel inside.
        clear_rows = [y for y in range(y0, y1 + 1) if abs(y - cy) > half_height]
        edges = [(x, y) for x in range(x0, x1 + 1) for y in range(y0, y1 + 1) if on_outline(box, line, x, y)]
        around = ([(x, y) for x in range(x0 - 1, x1 + 2) for y in (y0 - 1, y1 + 1)]
                  + [(x, y) for x in (x0 - 1, x1 + 1) for y in clear_rows]
                  + [(x, y) for x in (i0 + 1, i1 - 1) for y in clear_rows if j0 < y < j1]
                  + [(x, y) for x in range(i0 + 1, i1) for y in (j0 + 1, j1 - 1)])
        if any(img[p] != BLACK for p in edges):
            faults.append(f"{label}: outline not black along {x0}..{x1} x {y0}..{y1}")
        if any(img[p] != WHITE for p in around):
            faults.append(f"{label}: outline not exactly {line} pixel(s) wide at {x0}..{x1} x {y0}..{y1}")
        # The label: ink centred on the button's point.
        zone = label_zone(img, key, scale)
        allowed.update(zone)
        allowed.update(edges)
        ink = label_ink(img, key, scale)
        if not ink:
            faults.append(f"{label}: no label drawn")
            continue
        mid_x = (ink[0] + ink[2]) / 2
        mid_y = (ink[1] + ink[3]) / 2
        if abs(mid_x - cx) > 3 * scale or abs(mid_y - cy) > 3 * scale:
            faults.append(f"{label}: label centred at ({mid_x}, {mid_y}), not ({cx}, {cy})")
    stray = [(x, y) for y in range(img.height) for x in range(img.width)
             if img[x, y] != WHITE and (x, y) not in allowed]
    if stray:
        faults.append(f"{len(stray)} pixels drawn off the buttons, first {stray[0]}")
    return faults


def expect_window(s, width, height):
    info = s.run("xwininfo", "-id", s.window).stdout.decode()
    check(any("Window id:" in line and line.endswith('"Calculator"') for line in info.splitlines()),
          f"title is not Calculator:\n{info}")
    check(f"Width: {width}\n" in info and f"Height: {height}\n" in info,
          f"drawing area is not {width}x{height}:\n{info}")


def test_title_and_size(s):
    s.start()
    s.wait_ready()
    expect_window(s, 500, 700)
    s.expect_running()


def test_class_and_icon(s):
    # A dock matches the window to the desktop entry by its class and shows
    # its icon: the keypad, white panel, dark faces and one red face, on a
    # transparent ground.
    s.start()
    s.wait_ready()
    wm_class = s.run("xprop", "-id", s.window, "-notype", "WM_CLASS").stdout.decode().strip()
    check(wm_class == 'WM_CLASS = "calculator", "Calculator"', f"unexpected class: {wm_class}")
    icon = s.run("xprop", "-id", s.window, "-notype", "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON").stdout.decode()
    numbers = icon.split("=", 1)[1].split(",") if icon.startswith("_NET_WM_ICON = ") else []
    check(len(numbers) > 2 and all(n.strip().isdigit() for n in numbers), f"the window has no icon: {icon!r}")
    width, height, *argb = map(int, numbers)
    check((width, height, len(argb)) == (48, 48, 48 * 48), f"icon of {width}x{height} with {len(argb)} pixels")
    opaque = {(p >> 16 & 255, p >> 8 & 255, p & 255) for p in argb if p >> 24 == 255}
    check(argb[0] >> 24 == 0 and argb[-1] >> 24 == 0, "the icon's corners are not transparent")
    for colour in (WHITE, (0x37, 0x47, 0x4F), (0xE5, 0x39, 0x35)):
        check(colour in opaque, f"no pixel of colour {colour} in the icon")
    s.expect_running()


def test_keypad_drawing(s):
    s.start()
    img = s.wait_ready()
    faults = keypad_faults(img)
    if faults:
        img.save_png("keypad_drawing_failed.png")
    check(not faults, "keypad drawn wrongly (screenshot in keypad_drawing_failed.png):\n" + "\n".join(faults))


def test_add_dialog(s):
    # The dialog starts only once the window is gone from the screen.
    s.start(None)
    s.wait_ready()
    s.press(*ADD)
    s.wait_output(b"Enter first number\n")
    check(s.run("xwininfo", "-id", s.window).returncode != 0, "the window is still there during the dialog")
    s.calc.stdin.write(b"3\n4\n")
    s.calc.stdin.close()
    expect_outcome(s.finish(), 0, b"Enter first number\nEnter second number\nSum is7")


def test_press_on_no_button(s):
    s.start(b"3\n4\n")
    s.wait_ready()
    s.press(*GAP)
    expect_outcome(s.finish(), 0, b"")


def test_flash_red(s):
    # The half-height "nPr" face: its fill must cover exactly rows 213..237.
    key = KEY["nPr"]
    x0, y0, x1, y1 = face_box(key)
    s.start()
    s.wait_ready()
    s.press(*key.centre)
    deadline = time.monotonic() + 2.0
    img = None
    while time.monotonic() < deadline:
        shot = s.screenshot()
        if shot and shot[x0 + 2, y0 + 2] == RED:
            img = shot
            break
    check(img is not None, "the pressed face never showed red")
    inside = [(x, y) for x in range(x0, x1 + 1) for y in range(y0, y1 + 1)]
    check(all(img[p] == RED for p in inside if abs(p[1] - key.y) > LABEL_HALF_HEIGHT or p[1] in (y0, y1)
              or p[0] in (x0, x1)), "the face is not solid red to its edges")
    check(any(img[p][0] < 128 for p in inside), "the label is not drawn over the red face")
    reds = {(x, y) for y in range(img.height) for x in range(img.width) if img[x, y] == RED}
    check(reds <= set(inside), f"red outside the pressed face, e.g. {sorted(reds - set(inside))[:3]}")
    s.finish()


def test_display_lost(s):
    s.start()
    s.wait_ready()
    s.xvfb.process.terminate()
    status, out, err = s.finish(timeout=1.0)
    check(status != 0, "the calculator ended with status 0 when its display went away")
    check(out == b"", f"unexpected output {out!r}")
    expect_one_line(err, "the message on standard error")


def test_close_request(s):
    s.start(b"3\n4\n")
    s.wait_ready()
    check(s.run(s.tool, "close", s.window).returncode == 0, "could not send the close request")
    expect_outcome(s.finish(), 0, b"")


def test_ignored_input(s):
    s.start(b"3\n4\n")
    s.wait_ready()
    # Over "Add(+)": keys that neither move the focus nor press (Enter and
    # Space before any focus, letters no label starts with), right and
    # middle presses and motion must neither end the wait nor flash the
    # button.
    x, y = map(str, ADD)
    s.xdotool("mousemove", "--window", s.window, x, y)
    s.xdotool("windowfocus", "--sync", s.window)
    s.xdotool("key", "Return", "space", "z", "1")
    s.press(*ADD, button=3)
    s.press(*ADD, button=2)
    s.xdotool("mousemove", "--window", s.window, str(ADD[0] + 10), str(ADD[1] + 10),
              "mousemove", "--window", s.window, x, y)
    time.sleep(0.7)
    s.expect_running()
    img = s.screenshot()
    x0, y0, _, _ = face_box(KEY["Add(+)"])
    check(img is not None and img[x0 + 5, y0 + 5] == WHITE, "a key or a right or middle press flashed the button")
    s.press(*ADD)
    expect_outcome(s.finish(), 0, b"Enter first number\nEnter second number\nSum is7")


def test_press_at_map(s):
    # A press made the moment the window appears is a press on the visible
    # keypad: it must be heard, run after run. Most runs press between
    # buttons, which ends the run at once; every fifth presses "Add(+)".
    delays = []
    for run in range(1, PRESS_AT_MAP_RUNS + 1):
        on_add = run % 5 == 0
        x, y = ADD if on_add else GAP
        presser = subprocess.Popen([s.tool, "press-at-map", "Calculator", str(x), str(y)], env=s.env,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   preexec_fn=xvfb.die_with_parent)
        try:
            if presser.stdout.readline() != b"ready\n":
                status, errors = presser.wait(), presser.stderr.read().decode().strip()
                if status == 77:
                    raise Skipped(f"presses timed to the map, {errors}")
                raise Failure(f"window_tool press-at-map did not start: {errors}")
            s.start(b"3\n4\n")
            report, errors = presser.communicate(timeout=READY_TIMEOUT + 20)
        finally:
            if presser.poll() is None:
                presser.kill()
                presser.wait()
        check(presser.returncode == 0, f"run {run}: no press at the map: {errors.decode().strip()}")
        try:
            outcome = s.finish()
        except Failure:
            raise Failure(f"run {run}: the press made {report.decode().strip()} was lost")
        expect_outcome(outcome, 0, b"Enter first number\nEnter second number\nSum is7" if on_add else b"")
        delays.append(float(report.split()[0]))
    delays.sort()
    print(f"{len(delays)} presses made {delays[0]:.1f} to {delays[-1]:.1f} ms after the map"
          f" (median {delays[len(delays) // 2]:.1f} ms), all heard")


POWER_RUN = b"Enter the value of x\nEnter the value of n\nAnswer is\n8"


def set_resources(s, text):
    """Replaces the X resources on the server (what xrdb -load does at a
    desktop's start)."""
    check(shutil.which("xrdb"), "xrdb not found (Debian package x11-xserver-utils)")
    path = os.path.join(s.tmp.name, "resources")
    with open(path, "w") as f:
        f.write(text)
    done = s.run("xrdb", "-nocpp", "-load", path)
    check(done.returncode == 0, f"xrdb failed: {done.stderr.decode()}")


def growth_faults(unscaled, img, scale):
    """Labels that did not grow by the scale, from a screenshot at scale 1
    to one at the scale."""
    faults = []
    for key in KEYS:
        (a0, b0, a1, b1), (c0, d0, c1, d1) = label_ink(unscaled, key, 1), label_ink(img, key, scale)
        wider, higher = (c1 - c0 + 1) / (a1 - a0 + 1), (d1 - d0 + 1) / (b1 - b0 + 1)
        if abs(wider - scale) > 0.25 * scale or abs(higher - scale) > 0.25 * scale:
            faults.append(f"{key.label}: label {wider:.2f} times as wide and {higher:.2f} times as high")
    return faults


def check_scaled_keypad(s, scale, env=None):
    """The keypad at a scale: the window's size and drawing, the labels grown
    by the scale; a press on the scaled centre of "x^n" and one on the last
    device pixel of its face run its dialog, and one on the first pixel past
    the face ends the run."""
    s.start(b"", {"CALCULATOR_SCALE": "1"})
    unscaled = s.wait_ready()
    s.press(0, 0)
    expect_outcome(s.finish(), 0, b"")
    key = KEY["x^n"]
    _, _, x1, y1 = scaled_box(key, scale)
    presses = [((int(key.x * scale), int(key.y * scale)), POWER_RUN),
               ((x1, y1), POWER_RUN),
               ((x1 + 1, y1 + 1), b"")]
    for i, (point, output) in enumerate(presses):
        s.start(b"2\n3\n", env)
        img = s.wait_ready(scale)
        if i == 0:
            expect_window(s, *window_size(scale))
            faults = keypad_faults(img, scale) + growth_faults(unscaled, img, scale)
            if faults:
                img.save_png(f"keypad_at_{scale}_failed.png")
            check(not faults, f"keypad at scale {scale} drawn wrongly"
                  f" (screenshot in keypad_at_{scale}_failed.png):\n" + "\n".join(faults))
        s.press(*point)
        outcome = s.finish()
        check(outcome == (0, output, b""), f"a press at {point} at scale {scale}: got {outcome!r}")


@screen("1100x1500x24")
def test_scale_from_xft_dpi(s):
    set_resources(s, "Xft.dpi: 192\n")
    check_scaled_keypad(s, 2)


@screen("1100x1500x24")
def test_scale_from_environment(s):
    check_scaled_keypad(s, 1.5, {"CALCULATOR_SCALE": "1.5"})


# (Xft.dpi or None, CALCULATOR_SCALE or None, the window's size)
SCALE_CHOICES = [
    (None, None, (500, 700)),
    ("96", None, (500, 700)),
    ("144", None, (750, 1050)),
    ("120", None, (625, 875)),
    ("108", None, (625, 875)),     # 1.125, rounded to a quarter upwards
    ("100", None, (500, 700)),     # 1.04, rounded to 1
    ("72", None, (500, 700)),      # never below 1
    ("960", None, (2000, 2800)),   # never beyond 4
    ("192.0 ", None, (1000, 1400)),
    ("high", None, (500, 700)),    # not a number: no scale
    ("-192", None, (500, 700)),
    ("192", "1.5", (750, 1050)),   # the variable comes first
    ("192", "", (1000, 1400)),     # an empty variable counts as unset
    (None, "1", (500, 700)),
    (None, "4", (2000, 2800)),
    (None, "1.25", (625, 875)),
    (None, "2.0", (1000, 1400)),
]


def test_scale_choice(s):
    for dpi, variable, size in SCALE_CHOICES:
        set_resources(s, "" if dpi is None else f"Xft.dpi: {dpi}\n")
        s.start(env=None if variable is None else {"CALCULATOR_SCALE": variable})
        s.find_window()
        try:
            expect_window(s, *size)
        except Failure as e:
            raise Failure(f"Xft.dpi {dpi!r}, CALCULATOR_SCALE {variable!r}: {e}")
        # The top left corner is in the margin at every scale.
        s.press(0, 0)
        expect_outcome(s.finish(), 0, b"")


SCALES_REFUSED = ["0", "0.99", "4.01", "5", "abc", "2x", "1,5", " 2", "+2", "-2", "1e0", "nan", "inf"]


def test_scale_refused(s):
    # Refused before the display is opened: the same status and message
    # with a display and with one that cannot be opened. (Without DISPLAY
    # the window is not tried, and its scale does not matter.)
    unreachable = dict(s.env, DISPLAY=":9999")
    for value, shown in [(v, v) for v in SCALES_REFUSED] + [("2\x1b[31m", "2?[31m")]:
        for env in (s.env, unreachable):
            done = subprocess.run([s.calculator], env=dict(env, CALCULATOR_SCALE=value), stdin=subprocess.DEVNULL,
                                  capture_output=True, timeout=10)
            message = f"calculator: CALCULATOR_SCALE must be a number from 1 to 4 (got '{shown}')\n".encode()
            check((done.returncode, done.stdout, done.stderr) == (2, b"", message),
                  f"CALCULATOR_SCALE={value!r} on DISPLAY={env['DISPLAY']}: status"
                  f" {done.returncode}, stdout {done.stdout!r}, stderr {done.stderr!r}")


def test_no_display(calculator):
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    done = subprocess.run([calculator], env=env, stdin=subprocess.DEVNULL, capture_output=True, timeout=10)
    check(done.returncode == 1, f"status {done.returncode} without a display, expected 1")
    check(done.stdout == b"", f"unexpected output {done.stdout!r}")
    expect_one_line(done.stderr, "the message on standard error")


def all_tests():
    return [name[5:] for name, f in globals().items() if name.startswith("test_") and callable(f)]


def main():
    if sys.argv[1:] == ["--list"]:
        print(";".join(all_tests()))
        return 0
    calculator, tool, name = sys.argv[1:4]
    load_keys()
    try:
        if name == "no_display":
            test_no_display(calculator)
        else:
            test = globals()["test_" + name]
            with Session(calculator, tool, getattr(test, "screen", SCREEN)) as s:
                test(s)
    except Failure as e:
        print(f"FAIL {name}: {e}")
        return 1
    except Skipped as e:
        print(f"skipped: {e}")
        return 77
    print(f"ok {name}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
