"""The keypad table that the build writes from the C++ table (build/keypad.tsv).

Every test and script reads the keys from here, so a change to the table in
app/keypad.cpp reaches all of them with no second edit. Keys are in hit-test
order: a key's position in the list is the button's index, the one the
fuzzer's first byte selects. plain_environment() is the environment of a
run that inherits no display, press or log.
"""

import math
import os
import pathlib
from typing import NamedTuple

REPO = pathlib.Path(__file__).resolve().parent.parent
KEY_COUNT = 36


class Key(NamedTuple):
    label: str
    x: float          # centre
    y: float
    width: float
    height: float
    pause: float      # seconds between the flash and closing, as the float widens
    created: int      # 1 for the first button made

    @property
    def box(self):
        """Whole pixels of the face, both ends included:
        (ceil(x - w/2), ceil(y - h/2), floor(x + w/2), floor(y + h/2))."""
        return (math.ceil(self.x - self.width / 2), math.ceil(self.y - self.height / 2),
                math.floor(self.x + self.width / 2), math.floor(self.y + self.height / 2))

    def device_box(self, scale):
        """The device pixels of the face drawn at a scale, both ends included:
        keypad pixel p covers ceil(p * scale) to ceil((p + 1) * scale) - 1."""
        x0, y0, x1, y1 = self.box
        return (math.ceil(x0 * scale), math.ceil(y0 * scale),
                math.ceil((x1 + 1) * scale) - 1, math.ceil((y1 + 1) * scale) - 1)

    @property
    def centre(self):
        """The whole-pixel press at the face's centre."""
        return int(self.x), int(self.y)

    def holds(self, cx, cy):
        """True when the press lies on the face, edges included."""
        return (self.x - self.width / 2 <= cx <= self.x + self.width / 2
                and self.y - self.height / 2 <= cy <= self.y + self.height / 2)


def plain_environment(**extra):
    """This environment without DISPLAY, KEYPAD_CLICK and KEYPAD_LOG, so that
    a run inherits no display, no press and no log of the kit's calls; then
    the variables of EXTRA."""
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "KEYPAD_CLICK", "KEYPAD_LOG")}
    return dict(env, **extra)


def table_path(path=None):
    """The table file: PATH, else $KEYPAD_TABLE, else build/keypad.tsv."""
    return pathlib.Path(path or os.environ.get("KEYPAD_TABLE") or REPO / "build" / "keypad.tsv")


def load(path=None):
    where = table_path(path)
    try:
        text = where.read_text(encoding="utf-8")
    except OSError as e:
        raise SystemExit(f"cannot read the keypad table {where}: {e.strerror} (build the project first)")
    keys = []
    for number, line in enumerate(text.splitlines(), 1):
        if not line or line.startswith("#"):
            continue
        fields = line.split("\t")
        if len(fields) != 7:
            raise SystemExit(f"{where}:{number}: expected 7 fields, got {len(fields)}")
        label, *numbers, created = fields
        keys.append(Key(label, *map(float, numbers), int(created)))
    if len(keys) != KEY_COUNT:
        raise SystemExit(f"{where}: found {len(keys)} keys, expected {KEY_COUNT}")
    return keys


def creation_order(keys):
    """Indices into keys in the order the buttons are made."""
    return sorted(range(len(keys)), key=lambda i: keys[i].created)


def face_arguments(keys):
    """The keys in the order the buttons are made, as the minimal keypad
    programs of bench/ take them: label, x, y, width and height of each."""
    words = []
    for key in sorted(keys, key=lambda k: k.created):
        words += [key.label, repr(key.x), repr(key.y), repr(key.width), repr(key.height)]
    return words


def by_label(keys, label):
    for key in keys:
        if key.label == label:
            return key
    raise KeyError(label)


def index_at(keys, cx, cy):
    """The index of the key whose face holds the press, or None."""
    for i, key in enumerate(keys):
        if key.holds(cx, cy):
            return i
    return None
