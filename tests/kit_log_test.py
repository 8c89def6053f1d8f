#!/usr/bin/env python3
"""Checks the keypad's kit calls through the scripted kit's log.

For every button: the window is opened once, the 72 shapes are created in
order ("nCr" 15th), a press at the button's centre and at its four corners
flashes exactly that button's face with the right pauses, the window closes,
and the shapes are destroyed in reverse order. One pixel outside each edge,
no button flashes, the window is not closed and nothing is written.

The keys come from the keypad table the build writes (tests/keypad.py).

Usage: kit_log_test.py BINARY
"""

import os
import subprocess
import sys
import tempfile

import keypad

KEYS = keypad.load()
CREATION = keypad.creation_order(KEYS)

# What the keypad is whatever its geometry: the labels in hit-test order,
# "nCr" made straight after "nPr", and the pause before the window closes.
LABELS = [
    "Add(+)", "Sub(-)", "Multi(X)", "Div(/)", "n!", "e^x", "log", "ln", "Rad", "x^n",
    "sin", "cos", "tan", "nPr", "Matrix", "arcsin", "arccos", "arctan", "Inverse", "|x|",
    "sinh", "cosh", "tanh", "Quad Eqn", "Vectors", "arcsinh", "arccosh", "arctanh",
    "Cubic Eqn", "Triangle Prop", "Diffn", "Integral", "Prime", "Linear Eqn", "Complex No", "nCr",
]
MADE = LABELS[:14] + ["nCr"] + LABELS[14:-1]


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


def run(binary, x, y, logdir):
    log = os.path.join(logdir, f"{x}_{y}.log")
    env = dict(os.environ, KEYPAD_CLICK=f"{x},{y}", KEYPAD_LOG=log)
    proc = subprocess.run([binary], input=b"", stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, env=env, timeout=30)
    with open(log, encoding="utf-8") as f:
        lines = f.read().splitlines()
    return proc, lines


def expected(x, y, test):
    encoded = x * 65536 + y
    lines = ['initCanvas "Calculator" 500 700'] + creation_lines()
    lines.append(f"getClick {x},{y} -> {encoded}")
    if test is not None:
        lines += flash_lines(test)
    return lines + destruction_lines()


def main():
    binary = sys.argv[1]
    passed = failed = 0
    labels = [k.label for k in KEYS]
    made = [KEYS[i].label for i in CREATION]
    if labels != LABELS or made != MADE:
        print(f"FAIL keypad table\n  hit-test order {labels}\n  creation order {made}")
        return 1
    with tempfile.TemporaryDirectory() as logdir:
        probes = []
        for test, key in enumerate(KEYS):
            label, (x, y) = key.label, key.centre
            left, top, right, bottom = key.box
            probes.append((f"{label} centre", x, y, test))
            for cx, cy in ((left, top), (right, top), (left, bottom), (right, bottom)):
                probes.append((f"{label} corner {cx},{cy}", cx, cy, test))
            for cx, cy in ((left - 1, y), (right + 1, y), (x, top - 1), (x, bottom + 1)):
                probes.append((f"{label} outside {cx},{cy}", cx, cy, None))
        for name, x, y, test in probes:
            proc, lines = run(binary, x, y, logdir)
            want = expected(x, y, test)
            problems = []
            if lines != want:
                for i, (a, b) in enumerate(zip(lines + [None] * len(want), want + [None] * len(lines))):
                    if a != b:
                        problems.append(f"  log line {i + 1}: expected {b!r}, got {a!r}")
                        break
            if proc.returncode != 0:
                problems.append(f"  exit status {proc.returncode}")
            if test is None and proc.stdout:
                problems.append(f"  no button hit, but output {proc.stdout!r}")
            if problems:
                failed += 1
                print(f"FAIL {name}\n" + "\n".join(problems))
            else:
                passed += 1
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
