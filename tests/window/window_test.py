#!/usr/bin/env python3
"""Real-window tests of the calculator under a private Xvfb server.

usage: window_test.py CALCULATOR WINDOW_TOOL TEST
       window_test.py --list      the tests, for CTest

Each test starts its own Xvfb on a free display, runs the calculator on it,
looks at the window with xwininfo and window_tool (screenshots, close
requests) and drives it with xdotool as a person would. Xvfb and the
calculator are always stopped, and are killed with this script if it dies.
"""

import ctypes
import math
import os
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import keypad  # noqa: E402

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


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def face_box(key):
    """Whole pixels of a face, both ends included: ceil(c - s/2)..floor(c + s/2)."""
    return key.box


def die_with_parent():
    # Children get SIGKILL when this script goes, whatever way it goes.
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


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

    def __init__(self, calculator, tool):
        self.calculator, self.tool = calculator, tool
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
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-noreset", "-nolisten", "tcp", "-screen", "0", "800x800x24"],
            pass_fds=[write_fd], stdin=subprocess.DEVNULL, stdout=self.xvfb_log, stderr=self.xvfb_log,
            preexec_fn=die_with_parent)
        os.close(write_fd)
        number = b""
        deadline = time.monotonic() + READY_TIMEOUT
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([read_fd], [], [], max(0.0, deadline - time.monotonic()))
            piece = os.read(read_fd, 16) if ready else b""
            if not piece:
                os.close(read_fd)
                raise Failure("Xvfb did not start:\n" + self.xvfb_output())
            number += piece
        os.close(read_fd)
        self.env = dict(os.environ, DISPLAY=":" + number.decode().strip())

    def __exit__(self, *exc):
        if self.calc and self.calc.poll() is None:
            self.calc.kill()
            self.calc.wait()
        if self.xvfb and self.xvfb.poll() is None:
            # Stopped, not killed, so that it removes its lock and socket.
            self.xvfb.terminate()
            try:
                self.xvfb.wait(timeout=3)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
                self.xvfb.wait()
        self.xvfb_log.close()
        self.tmp.cleanup()
        return False

    def xvfb_output(self):
        self.xvfb_log.seek(0)
        return self.xvfb_log.read().decode(errors="replace")

    def run(self, *command, timeout=5.0):
        return subprocess.run(command, env=self.env, stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=timeout, preexec_fn=die_with_parent)

    def start(self, stdin=b""):
        """Starts the calculator with the given standard input, or with a
        pipe (self.calc.stdin) when stdin is None."""
        self.out = open(os.path.join(self.tmp.name, "stdout"), "w+b")
        self.err = open(os.path.join(self.tmp.name, "stderr"), "w+b")
        if stdin is None:
            stdin_file = subprocess.PIPE
        else:
            stdin_file = open(os.path.join(self.tmp.name, "stdin"), "w+b")
            stdin_file.write(stdin)
            stdin_file.seek(0)
        self.calc = subprocess.Popen([self.calculator], env=self.env, stdin=stdin_file, stdout=self.out,
                                     stderr=self.err, preexec_fn=die_with_parent)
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

    def screenshot(self):
        path = os.path.join(self.tmp.name, "shot.ppm")
        if self.run(self.tool, "shot", self.window, path).returncode != 0:
            return None
        with open(path, "rb") as f:
            return Image.from_ppm(f.read())

    def wait_ready(self):
        """Waits until the keypad is drawn and the calculator waits for its press."""
        self.find_window()
        # Shapes are drawn as they are made; the last one made is a label,
        # and getClick follows it at once.
        x0, y0, x1, y1 = face_box(max(KEYS, key=lambda k: k.created))
        deadline = time.monotonic() + READY_TIMEOUT
        while time.monotonic() < deadline:
            self.expect_running()
            img = self.screenshot()
            if img and any(img[x, y] != WHITE for x in range(x0 + 1, x1) for y in range(y0 + 1, y1)):
                time.sleep(0.2)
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


def on_outline(key, x, y):
    x0, y0, x1, y1 = face_box(key)
    return ((x in (x0, x1) and y0 <= y <= y1) or (y in (y0, y1) and x0 <= x <= x1))


def keypad_faults(img):
    """Everything wrong with a screenshot of the waiting keypad."""
    faults = []
    if (img.width, img.height) != (500, 700):
        return [f"screenshot is {img.width}x{img.height}"]
    allowed = set()
    for key in KEYS:
        label, (cx, cy) = key.label, key.centre
        x0, y0, x1, y1 = face_box(key)
        # Away from the label's rows only the outline may be dark: black on
        # the edge, white one pixel outside and one pixel inside.
        clear_rows = [y for y in range(y0, y1 + 1) if abs(y - cy) > LABEL_HALF_HEIGHT]
        edges = ([(x, y) for x in range(x0, x1 + 1) for y in (y0, y1)]
                 + [(x, y) for x in (x0, x1) for y in range(y0, y1 + 1)])
        around = ([(x, y) for x in range(x0 - 1, x1 + 2) for y in (y0 - 1, y1 + 1)]
                  + [(x, y) for x in (x0 - 1, x1 + 1) for y in clear_rows]
                  + [(x, y) for x in (x0 + 1, x1 - 1) for y in clear_rows if y0 < y < y1]
                  + [(x, y) for x in range(x0 + 1, x1) for y in (y0 + 1, y1 - 1)])
        if any(img[p] != BLACK for p in edges):
            faults.append(f"{label}: outline not black along {x0}..{x1} x {y0}..{y1}")
        if any(img[p] != WHITE for p in around):
            faults.append(f"{label}: outline not exactly one pixel wide at {x0}..{x1} x {y0}..{y1}")
        # The label: ink centred on the button's point.
        zone = [(x, y) for x in range(max(0, cx - LABEL_HALF_WIDTH), min(img.width, cx + LABEL_HALF_WIDTH + 1))
                for y in range(cy - LABEL_HALF_HEIGHT, cy + LABEL_HALF_HEIGHT + 1)]
        allowed.update(zone)
        allowed.update(edges)
        ink = [p for p in zone if img[p] != WHITE and not on_outline(key, *p)]
        if not ink:
            faults.append(f"{label}: no label drawn")
            continue
        mid_x = (min(p[0] for p in ink) + max(p[0] for p in ink)) / 2
        mid_y = (min(p[1] for p in ink) + max(p[1] for p in ink)) / 2
        if abs(mid_x - cx) > 3 or abs(mid_y - cy) > 3:
            faults.append(f"{label}: label centred at ({mid_x}, {mid_y}), not ({cx}, {cy})")
    stray = [(x, y) for y in range(img.height) for x in range(img.width)
             if img[x, y] != WHITE and (x, y) not in allowed]
    if stray:
        faults.append(f"{len(stray)} pixels drawn off the buttons, first {stray[0]}")
    return faults


def test_title_and_size(s):
    s.start()
    s.wait_ready()
    info = s.run("xwininfo", "-id", s.window).stdout.decode()
    check(any("Window id:" in line and line.endswith('"Calculator"') for line in info.splitlines()),
          f"title is not Calculator:\n{info}")
    check("Width: 500\n" in info and "Height: 700\n" in info, f"drawing area is not 500x700:\n{info}")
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
    s.xvfb.terminate()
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
    # Over "Add(+)": keys (Escape included), right and middle presses and
    # motion must neither end the wait nor flash the button.
    x, y = map(str, ADD)
    s.xdotool("mousemove", "--window", s.window, x, y)
    s.xdotool("windowfocus", "--sync", s.window)
    s.xdotool("key", "Escape", "Return", "space", "q", "1")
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
            with Session(calculator, tool) as s:
                globals()["test_" + name](s)
    except Failure as e:
        print(f"FAIL {name}: {e}")
        return 1
    print(f"ok {name}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
