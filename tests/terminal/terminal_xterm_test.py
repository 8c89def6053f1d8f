"""A real xterm under a private Xvfb (window_session.Session), without a
display for the calculator inside it: xdotool clicks on the "x^n" face and
types the numbers, as a person at that terminal would.
"""

import json
import os
import re
import subprocess
import sys
import tempfile
import time

import pytest

import window_session
from terminal_pane import EXIT_TIMEOUT, KEY, READY_TIMEOUT, RUN_WATCHED, Grid, expect_status, press_cell, span
from xvfb import die_with_parent


@pytest.mark.needs(xterm="xterm", Xvfb="xvfb", xdotool="xdotool", xwininfo="x11-utils")
def test_xterm_click(calculator, window_tool):
    # A real xterm under Xvfb, without a display for the calculator inside
    # it: xdotool clicks on the "x^n" face and types the numbers.
    key = KEY["x^n"]
    grid = Grid(80, 24)
    window_session.load_keys()
    with window_session.Session(calculator, window_tool) as s, tempfile.TemporaryDirectory() as tmp:
        result_path, log = os.path.join(tmp, "result"), os.path.join(tmp, "xterm.log")
        inner = ["env", "-u", "DISPLAY", sys.executable, RUN_WATCHED, result_path, calculator]
        xterm = subprocess.Popen(["xterm", "-geometry", "80x24+0+0", "-fn", "fixed", "-b", "2", "+sb",
                                  "-tn", "xterm-256color", "-l", "-lf", log, "-e", *inner],
                                 env=s.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL, preexec_fn=die_with_parent)
        try:
            deadline = time.monotonic() + READY_TIMEOUT
            while True:
                found = s.run("xdotool", "search", "--onlyvisible", "--pid", str(xterm.pid))
                if found.returncode == 0 and found.stdout.split():
                    s.window = found.stdout.split()[0].decode()
                    break
                assert time.monotonic() < deadline and xterm.poll() is None, "no xterm window appeared"
                time.sleep(0.05)
            info = s.run("xwininfo", "-id", s.window).stdout.decode()
            width = int(re.search(r"Width: (\d+)", info).group(1))
            height = int(re.search(r"Height: (\d+)", info).group(1))
            cw, ch = (width - 4) / 80, (height - 4) / 24

            def box(cells):
                c0, c1, r0, r1 = span(cells)
                return (int(2 + c0 * cw), int(2 + r0 * ch), int(2 + (c1 + 1) * cw) - 1, int(2 + (r1 + 1) * ch) - 1)

            def share(img, cells, colour):
                x0, y0, x1, y1 = box(cells)
                pixels = [img[x, y] for x in range(x0, x1 + 1) for y in range(y0, y1 + 1)]
                return sum(p == colour for p in pixels) / len(pixels)

            face = grid.face(key)
            deadline = time.monotonic() + READY_TIMEOUT
            while True:
                img = s.screenshot()
                # The face in reverse video: mostly xterm's black foreground.
                if img and share(img, face, window_session.BLACK) > 0.5:
                    break
                assert time.monotonic() < deadline and not os.path.exists(result_path), "the keypad was not drawn"
                time.sleep(0.05)
            col, row = press_cell(grid, key, "centre")

            def logged():
                with open(log, "rb") as f:
                    return f.read()

            def wait_logged(text):
                deadline = time.monotonic() + EXIT_TIMEOUT
                while text not in logged():
                    assert time.monotonic() < deadline, f"xterm never showed {text!r}"
                    time.sleep(0.05)

            # Every frame xterm shows from the press until the dialog's first
            # prompt, by when the flash is over.
            with s.frames(until_gone=False) as frames:
                s.press(int(2 + (col + 0.5) * cw), int(2 + (row + 0.5) * ch))
                wait_logged(b"Enter the value of x")
            n, _ = frames.first(lambda img: share(img, face, window_session.RED) >= 0.5)
            assert n is not None, f"the face never flashed red ({frames.summary()})"
            s.xdotool("windowfocus", "--sync", s.window)

            for prompt, reply in ((b"Enter the value of x", "2"), (b"Enter the value of n", "3")):
                wait_logged(prompt)
                s.xdotool("type", reply)
                s.xdotool("key", "Return")
            deadline = time.monotonic() + EXIT_TIMEOUT
            while not os.path.exists(result_path):
                assert time.monotonic() < deadline, "the calculator did not end"
                time.sleep(0.05)
            with open(result_path) as f:
                result = json.load(f)
            expect_status(result, 0)
            assert result["stty_before"] == result["stty_after"], "stty settings changed"
            deadline = time.monotonic() + EXIT_TIMEOUT
            expected = b"Enter the value of x\r\n2\r\nEnter the value of n\r\n3\r\nAnswer is\r\n8"
            while not logged().endswith(expected):
                assert time.monotonic() < deadline, \
                    f"the dialog in xterm's log ends {logged()[-120:]!r}, expected {expected!r}"
                time.sleep(0.05)
            after = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]|\x1b[=>]", b"", logged().rsplit(b"\x1b[?1049l", 1)[-1])
            # (endwin's last move: the cursor to the start of the line)
            assert after.lstrip(b"\r") == expected, f"after the alternate screen was left xterm got {after!r}"
        finally:
            xterm.kill()
            xterm.wait()
