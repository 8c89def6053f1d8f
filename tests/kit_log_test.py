"""The keypad's kit calls, through the scripted kit's log.

For every button: the window is opened once, the 72 shapes are created in
order ("nCr" 15th), a press at the button's centre and at its four corners
flashes exactly that button's face with the right pauses, the window closes,
and the shapes are destroyed in reverse order. One pixel outside each edge,
no button flashes, the window is not closed and nothing is written.

The keys come from the keypad table the build writes (tests/keypad.py).
"""

import os
import subprocess
from typing import NamedTuple, Optional

import pytest

import keypad

KEYS = keypad.load()
CREATION = keypad.creation_order(KEYS)


def test_creation_order():
    # What the keypad is whatever its geometry: "nCr", the last button in
    # hit-test order, is made straight after "nPr", the 14th; the others are
    # made in hit-test order.
    labels = [k.label for k in KEYS]
    made = [KEYS[i].label for i in CREATION]
    assert labels[13] == "nPr" and labels[-1] == "nCr", f"hit-test order {labels}"
    assert made == labels[:14] + ["nCr"] + labels[14:-1], f"creation order {made}"


def pause_line(label):
    if label == "Triangle Prop":
        return "wait 0.10000000149011612 100"
    return "wait 0.20000000298023224 200"


def fmt(v):
    return "%g" % v


def creation_lines():
    lines = []
    for n, test in enumerate(CREATION):
        k = KEYS[test]
        lines.append(f"Rectangle #{2 * n + 1} {fmt(k.x)} {fmt(k.y)} {fmt(k.width)} {fmt(k.height)}")
        lines.append(f'Text #{2 * n + 2} {fmt(k.x)} {fmt(k.y)} "{k.label}"')
    return lines


def destruction_lines():
    lines = []
    for n in reversed(range(len(CREATION))):
        lines.append(f"~Text #{2 * n + 2}")
        lines.append(f"~Rectangle #{2 * n + 1}")
    return lines


def flash_lines(test):
    face = 2 * CREATION.index(test) + 1
    pause = pause_line(KEYS[test].label)
    return [
        f"setFill #{face} true true",
        'COLOR "red" -> 255,0,0',
        f"setColor #{face} 255,0,0 true",
        "wait 0.5 500",
        'COLOR "white" -> 255,255,255',
        f"setColor #{face} 255,255,255 true",
        f"setFill #{face} false true",
        'COLOR "black" -> 0,0,0',
        f"setColor #{face} 0,0,0 true",
        pause,
        "closeCanvas",
    ]


def expected(x, y, test):
    encoded = x * 65536 + y
    lines = ['initCanvas "Calculator" 500 700'] + creation_lines()
    lines.append(f"getClick {x},{y} -> {encoded}")
    if test is not None:
        lines += flash_lines(test)
    return lines + destruction_lines()


class Probe(NamedTuple):
    name: str
    x: int
    y: int
    hits: Optional[int]     # the index of the key the press hits, or None


def probes():
    found = []
    for test, key in enumerate(KEYS):
        label, (x, y) = key.label, key.centre
        left, top, right, bottom = key.box
        found.append(Probe(f"{label} centre", x, y, test))
        for cx, cy in ((left, top), (right, top), (left, bottom), (right, bottom)):
            found.append(Probe(f"{label} corner {cx},{cy}", cx, cy, test))
        for cx, cy in ((left - 1, y), (right + 1, y), (x, top - 1), (x, bottom + 1)):
            found.append(Probe(f"{label} outside {cx},{cy}", cx, cy, None))
    return found


@pytest.mark.parametrize("probe", probes(), ids=lambda p: p.name)
def test_press(calculator_scripted, tmp_path, probe):
    log = tmp_path / "kit.log"
    env = dict(os.environ, KEYPAD_CLICK=f"{probe.x},{probe.y}", KEYPAD_LOG=str(log))
    proc = subprocess.run([calculator_scripted], input=b"", stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, env=env, timeout=30)
    lines = log.read_text(encoding="utf-8").splitlines()
    want = expected(probe.x, probe.y, probe.hits)
    first = next((i for i, (a, b) in enumerate(zip(lines + [None] * len(want), want + [None] * len(lines)))
                  if a != b), None)
    assert first is None, f"log line {first + 1}: expected {want[first:first + 1]}, got {lines[first:first + 1]}"
    assert proc.returncode == 0, f"exit status {proc.returncode}"
    if probe.hits is None:
        assert proc.stdout == b"", "no button hit, but output"
