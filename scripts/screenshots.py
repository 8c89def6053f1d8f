#!/usr/bin/env python3
"""Takes the README's pictures of the keypad from the real window under a
private Xvfb: the keypad waiting for its press (docs/keypad.png) and the
"x^n" button flashing red after a press on it (docs/keypad-flash.png).

usage: scripts/screenshots.py [BUILD_DIR]   (default build/, built already)

It drives the window as the window tests do (tests/window/window_session.py),
and needs the same Debian packages: xvfb, xdotool and x11-utils.
"""

import os
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "window"))
import window_session  # noqa: E402

FLASHED = "x^n"
FLASH_TIMEOUT = 2.0


def main():
    build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ROOT / "build")
    os.environ.setdefault("KEYPAD_TABLE", str(build / "keypad.tsv"))
    window_session.load_keys()
    docs = ROOT / "docs"
    docs.mkdir(exist_ok=True)
    key = window_session.KEY[FLASHED]
    x0, y0, x1, y1 = key.box
    try:
        with window_session.Session(str(build / "calculator"), str(build / "tests" / "window" / "window_tool")) as s:
            s.start(b"2\n3\n")
            s.wait_ready().save_png(docs / "keypad.png")
            s.press(*key.centre)
            # The face turns red, then its label is drawn over it again.
            shot = s.wait_red(key, lambda shot: any(shot[x, y][0] < 128 for x in range(x0, x1) for y in range(y0, y1)),
                              timeout=FLASH_TIMEOUT)
            if shot is None:
                raise AssertionError(f"no screenshot showed {FLASHED} red with its label")
            shot.save_png(docs / "keypad-flash.png")
            s.finish()
    except AssertionError as e:
        print(f"screenshots: {e}", file=sys.stderr)
        return 1
    print(f"wrote {docs / 'keypad.png'} and {docs / 'keypad-flash.png'}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
