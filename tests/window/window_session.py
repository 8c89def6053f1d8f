"""The calculator's window under a private Xvfb server, for the window tests
and the scripts that take pictures of it.

A Session starts its own Xvfb on a free display, runs the calculator on it,
looks at the window with xwininfo and window_tool (screenshots, close
requests, every frame the window shows) and drives it with xdotool as a
person would. Xvfb and the calculator are always stopped, and are killed
with the process that started them if it dies. What goes wrong fails an
assert with a message.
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
# The flash: the pressed face red for half a second, in the server's clock,
# which counts whole milliseconds and may run a tick behind.
RED_PAUSE_MS, CLOCK_TICK_MS = 500, 10
# How long a recording of frames may wait for the window to go: a guard
# against a hang, not a measure.
FRAMES_TIMEOUT = 60.0
# Rows around a label's centre that its text may cover, and columns on
# either side (labels may be wider than their face).
LABEL_HALF_HEIGHT, LABEL_HALF_WIDTH = 10, 50
# Waits for what must come: guards against a hang, long enough for a
# sanitizer build on a machine loaded many times over, never a measure.
READY_TIMEOUT, EXIT_TIMEOUT = 60.0, 60.0
SCREEN = "800x800x24"


def window_size(scale):
    return math.ceil(500 * scale), math.ceil(700 * scale)


def outline_width(scale):
    """Outlines are the scale wide, rounded to whole pixels."""
    return max(1, math.floor(scale + 0.5))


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
        assert fields[0] == b"P6" and fields[3] == b"255", "unexpected screenshot format"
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


class Recording:
    """Every frame the calculator's window shows from the moment it is
    watched until it goes, in order, as window_tool frames records them:
    entries holds ("frame", n, time) and ("unseen", None, time), times in
    the server's milliseconds; acted is (how, n) once the action given was
    taken ("during" or "late" frame n), else None."""

    def __init__(self, session, action, until_gone):
        self.session, self.action, self.until_gone = session, list(map(str, action)), until_gone
        self.dir = tempfile.mkdtemp(dir=session.tmp.name)
        self.entries, self.acted, self.tool = [], None, None

    def __enter__(self):
        s = self.session
        # A pipe on its standard input, closed to end the watch before the
        # window goes.
        self.tool = subprocess.Popen([s.tool, "frames", s.window, self.dir, str(FRAMES_TIMEOUT), *self.action],
                                     env=s.env, stdin=subprocess.DEVNULL if self.until_gone else subprocess.PIPE,
                                     stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, preexec_fn=xvfb.die_with_parent)
        if self.tool.stdout.readline() != b"ready\n":
            status, errors = self.tool.wait(), self.tool.stderr.read().decode().strip()
            self.close()
            if status == 77:
                import pytest
                pytest.skip(f"the frames of the window, {errors.removeprefix('window_tool: ')}")
            raise AssertionError(f"window_tool frames did not start: {errors}")
        return self

    def __exit__(self, kind, *_):
        if kind is None:
            if self.tool.stdin:
                self.tool.stdin.close()
                self.tool.stdin = None
            try:
                out, errors = self.tool.communicate(timeout=FRAMES_TIMEOUT + 10)
            except subprocess.TimeoutExpired:
                out, errors = b"", b"did not end"
            status = self.tool.returncode
            self.close()
            self.parse(out.decode())
            assert status == 0, f"window_tool frames failed: {errors.decode().strip()} ({self.summary()})"
        else:
            self.close()
        return False

    def close(self):
        if self.tool.poll() is None:
            self.tool.kill()
        self.tool.wait()
        for pipe in (self.tool.stdin, self.tool.stdout, self.tool.stderr):
            if pipe:
                pipe.close()

    def parse(self, text):
        for line in text.splitlines():
            words = line.split()
            if words[0] == "frame":
                self.entries.append(("frame", int(words[1]), int(words[2])))
            elif words[0] == "unseen":
                self.entries.append(("unseen", None, int(words[1])))
            elif words[0] == "acted":
                self.acted = ("late", int(words[2])) if words[1] == "late" else ("during", int(words[1]))

    def frames(self):
        return [n for kind, n, _ in self.entries if kind == "frame"]

    def image(self, n):
        """Frame n (0: the window as it was when the watch began)."""
        with open(os.path.join(self.dir, f"{n}.ppm"), "rb") as f:
            return Image.from_ppm(f.read())

    def lasted(self, n):
        """How long frame n stayed, in ms, or None when it stayed until the
        window went."""
        i = next(i for i, (kind, m, _) in enumerate(self.entries) if kind == "frame" and m == n)
        if i + 1 == len(self.entries):
            return None
        return (self.entries[i + 1][2] - self.entries[i][2]) % 2 ** 32

    def summary(self):
        return ", ".join(f"{kind} {'' if n is None else n} at {t}".replace("  ", " ")
                         for kind, n, t in self.entries)

    def first(self, test):
        """The first frame n whose image passes test(image), and the image."""
        for n in self.frames():
            img = self.image(n)
            if test(img):
                return n, img
        return None, None

    def flash(self, key, scale=1):
        """The flash of key: its first frame with the face red (two device
        pixels inside its top left corner), which must stay at least the
        flash's half second and be followed, by the time the window goes,
        by the keypad as it waits (where that last frame was read). Returns
        the red frame's image."""
        x0, y0, _, _ = key.device_box(scale)
        n, img = self.first(lambda img: img[x0 + 2, y0 + 2] == RED)
        assert n is not None, f"no frame showed the face of {key.label} red ({self.summary()})"
        lasted = self.lasted(n)
        assert lasted is not None, f"the face of {key.label} stayed red until the window went"
        assert lasted >= RED_PAUSE_MS - CLOCK_TICK_MS, \
            f"the face of {key.label} was red for {lasted} ms, not {RED_PAUSE_MS} ({self.summary()})"
        # The keypad stays as it was again only for the pause before the
        # window closes: where the tool fell behind at the end, the last
        # frame read is not the last shown, and says nothing of it.
        if self.entries[-1][0] != "frame":
            return img
        last = self.image(self.frames()[-1])
        faults = keypad_faults(last, scale)
        if faults:
            last.save_png("restored_keypad_failed.png")
        assert not faults, ("the keypad was not as it waits after the flash (last frame in"
                            " restored_keypad_failed.png):\n" + "\n".join(faults))
        return img


class Session:
    """A private Xvfb with at most one calculator running on it."""

    def __init__(self, calculator, tool, screen=SCREEN):
        self.calculator, self.tool, self.screen = calculator, tool, screen
        self.xvfb = self.calc = self.window = None
        self.tmp = tempfile.TemporaryDirectory()

    def __enter__(self):
        for program in ("Xvfb", "xdotool", "xwininfo"):
            assert shutil.which(program), f"{program} not found (Debian packages xvfb, xdotool, x11-utils)"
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
            raise AssertionError(f"{e}:\n" + self.xvfb_output())
        # The user's own scale setting must not reach the calculator, nor
        # the desktop's buses: the window is on no accessibility bus unless
        # a test gives it one.
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("CALCULATOR_SCALE", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS")}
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

    def run(self, *command, timeout=30.0):
        return subprocess.run(command, env=self.env, stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=timeout, preexec_fn=xvfb.die_with_parent)

    def start(self, stdin=b"", env=None, closed=(), args=()):
        """Starts the calculator with the given standard input, or with a
        pipe (self.calc.stdin) when stdin is None, env added to its
        environment, the descriptors in closed closed, and its arguments."""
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

        self.calc = subprocess.Popen([self.calculator, *args], env=dict(self.env, **(env or {})), stdin=stdin_file,
                                     stdout=self.out, stderr=self.err, preexec_fn=prepare)
        if stdin is not None:
            stdin_file.close()

    def start_at_map(self, stdin, *act):
        """Starts window_tool with the words of act (press-at-map or
        key-at-map: it acts on the calculator's window the moment the window
        maps), then the calculator with the given standard input, and waits
        for window_tool to end. Returns window_tool's report, or None, with
        the calculator not started, where window_tool was built without
        XTest and cannot time its act."""
        tool = subprocess.Popen([self.tool, *act], env=self.env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, preexec_fn=xvfb.die_with_parent)
        try:
            if tool.stdout.readline() != b"ready\n":
                status, errors = tool.wait(), tool.stderr.read().decode().strip()
                if status == 77:
                    return None
                raise AssertionError(f"window_tool {act[0]} did not start: {errors}")
            self.start(stdin)
            report, errors = tool.communicate(timeout=READY_TIMEOUT + 60)
        finally:
            if tool.poll() is None:
                tool.kill()
                tool.wait()
        assert tool.returncode == 0, f"window_tool {act[0]} failed: {errors.decode().strip()}"
        return report

    def wait_output(self, text):
        """Waits until the calculator has written text on standard output."""
        deadline = time.monotonic() + EXIT_TIMEOUT
        while time.monotonic() < deadline:
            self.expect_running()
            self.out.seek(0)
            if text in self.out.read():
                return
            time.sleep(0.05)
        raise AssertionError(f"the calculator never wrote {text!r}")

    def finish(self, timeout=EXIT_TIMEOUT):
        """Waits for the calculator to end; returns (status, stdout, stderr)."""
        try:
            status = self.calc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the calculator was still running after {timeout} s")
        self.out.seek(0)
        self.err.seek(0)
        return status, self.out.read(), self.err.read()

    def expect_running(self):
        if self.calc.poll() is not None:
            status, out, err = self.finish()
            raise AssertionError(f"the calculator ended (status {status}, stdout {out!r}, stderr {err!r})")

    def find_window(self):
        deadline = time.monotonic() + READY_TIMEOUT
        while time.monotonic() < deadline:
            self.expect_running()
            found = self.run("xdotool", "search", "--onlyvisible", "--name", "^Calculator$")
            ids = found.stdout.split()
            if found.returncode == 0 and ids:
                assert len(ids) == 1, f"more than one window named Calculator: {ids}"
                self.window = ids[0].decode()
                return self.window
            time.sleep(0.05)
        raise AssertionError("no visible window named Calculator appeared")

    def wait_window_gone(self):
        """Waits until the server has removed the window of a calculator
        that ended, so that the next run's window is not mistaken for it."""
        deadline = time.monotonic() + READY_TIMEOUT
        while self.run("xdotool", "search", "--onlyvisible", "--name", "^Calculator$").stdout.split():
            assert time.monotonic() < deadline, "the window of the last run stayed on the screen"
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
        x0, y0, x1, y1 = max(KEYS, key=lambda k: k.created).device_box(scale)
        deadline = time.monotonic() + READY_TIMEOUT
        while time.monotonic() < deadline:
            self.expect_running()
            img = self.screenshot()
            if img and any(img[x, y] != WHITE for x in range(x0 + 1, x1) for y in range(y0 + 1, y1)):
                return img
            time.sleep(0.05)
        raise AssertionError("the keypad was not drawn")

    def frames(self, *action, until_gone=True):
        """A Recording of every frame the window shows from now until it
        goes, for a with block that makes it change: window_tool watches it
        before the block runs, and the block's end waits for the window to
        go (or, until_gone false, ends the watch). action: window_tool's
        when-red words, taken at the first frame in which the point is red."""
        return Recording(self, action, until_gone)

    def xdotool(self, *args):
        done = self.run("xdotool", *args)
        assert done.returncode == 0, f"xdotool {' '.join(args)} failed: {done.stderr.decode()}"

    def press(self, x, y, button=1):
        self.xdotool("mousemove", "--window", self.window, str(x), str(y), "click", str(button))


def expect_outcome(outcome, status, stdout, stderr=b""):
    assert outcome == (status, stdout, stderr), \
        f"expected status {status}, stdout {stdout!r}, stderr {stderr!r}; got {outcome!r}"


def expect_one_line(text, what):
    assert text.endswith(b"\n") and text.count(b"\n") == 1 and len(text) > 1, \
        f"{what} should be one line, got {text!r}"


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
    box, line = key.device_box(scale), outline_width(scale)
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
        box = x0, y0, x1, y1 = key.device_box(scale)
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
    assert any("Window id:" in line and line.endswith('"Calculator"') for line in info.splitlines()), \
        f"title is not Calculator:\n{info}"
    assert f"Width: {width}\n" in info and f"Height: {height}\n" in info, \
        f"drawing area is not {width}x{height}:\n{info}"


