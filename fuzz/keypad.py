"""The keypad table of app/keypad.cpp, read from the source.

Each row is (label, x, y, width, height) in hit-test order, so a row's
position is the button's index, the one the fuzzer's first byte selects.
"""

import pathlib
import re

ROW = re.compile(r'^\s*\{"((?:[^"\\]|\\.)*)",\s*([\d.]+),\s*([\d.]+),\s*([\d.]+),\s*([\d.]+),')
KEY_COUNT = 36


def load(repo):
    source = pathlib.Path(repo, "app", "keypad.cpp").read_text(encoding="utf-8")
    rows = [(m[1], float(m[2]), float(m[3]), float(m[4]), float(m[5]))
            for m in map(ROW.match, source.splitlines()) if m]
    if len(rows) != KEY_COUNT:
        raise SystemExit(f"app/keypad.cpp: found {len(rows)} keypad rows, expected {KEY_COUNT}")
    return rows


def index_at(rows, cx, cy):
    """The index of the button whose face holds the press, edges included, or None."""
    for i, (_, x, y, w, h) in enumerate(rows):
        if x - w / 2 <= cx <= x + w / 2 and y - h / 2 <= cy <= y + h / 2:
            return i
    return None


def centre(rows, label):
    """The press at the centre of the labelled button, as KEYPAD_CLICK text."""
    for name, x, y, _, _ in rows:
        if name == label:
            return f"{int(x)},{int(y)}"
    raise KeyError(label)
