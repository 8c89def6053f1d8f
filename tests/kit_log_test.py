#!/usr/bin/env python3
"""Checks the keypad's kit calls through the scripted kit's log.

For every button: the window is opened once, the 72 shapes are created in
order ("nCr" 15th), a press at the button's centre and at its four corners
flashes exactly that button's face with the right pauses, the window closes,
and the shapes are destroyed in reverse order. One pixel outside each edge,
no button flashes, the window is not closed and nothing is written.

Usage: kit_log_test.py BINARY
"""

import math
import os
import subprocess
import sys
import tempfile

# label, centre, size, in hit-test order: an independent copy of the keypad.
KEYPAD = [
    ("Add(+)", 50, 50), ("Sub(-)", 150, 50), ("Multi(X)", 250, 50), ("Div(/)", 350, 50),
    ("n!", 450, 50), ("e^x", 50, 150), ("log", 150, 150), ("ln", 250, 150),
    ("Rad", 350, 150), ("x^n", 450, 150), ("sin", 50, 250), ("cos", 150, 250),
    ("tan", 250, 250), ("nPr", 350, 225), ("Matrix", 450, 250), ("arcsin", 50, 350),
    ("arccos", 150, 350), ("arctan", 250, 350), ("Inverse", 350, 350), ("|x|", 450, 350),
    ("sinh", 50, 450), ("cosh", 150, 450), ("tanh", 250, 450), ("Quad Eqn", 350, 450),
    ("Vectors", 450, 450), ("arcsinh", 50, 550), ("arccosh", 150, 550), ("arctanh", 250, 550),
    ("Cubic Eqn", 350, 550), ("Triangle Prop", 450, 550), ("Diffn", 50, 650),
    ("Integral", 150, 650), ("Prime", 250, 650), ("Linear Eqn", 350, 650),
    ("Complex No", 450, 650), ("nCr", 350, 275),
]
HALF_HEIGHT = {"nPr", "nCr"}
CREATION = list(range(14)) + [35] + list(range(14, 35))


def size(label):
    return (50, 25) if label in HALF_HEIGHT else (50, 50)


def fmt(v):
    return "%g" % v


def creation_lines():
    lines = []
    for n, test in enumerate(CREATION):
        label, x, y = KEYPAD[test]
        w, h = size(label)
        lines.append(f"Rectangle #{2 * n + 1} {fmt(x)} {fmt(y)} {fmt(w)} {fmt(h)}")
        lines.append(f'Text #{2 * n + 2} {fmt(x)} {fmt(y)} "{label}"')
    return lines


def destruction_lines():
    lines = []
    for n in reversed(range(len(CREATION))):
        lines.append(f"~Text #{2 * n + 2}")
        lines.append(f"~Rectangle #{2 * n + 1}")
    return lines


def flash_lines(test):
    face = 2 * CREATION.index(test) + 1
    label = KEYPAD[test][0]
    pause = "wait 0.10000000149011612 100" if label == "Triangle Prop" else "wait 0.20000000298023224 200"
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
    with tempfile.TemporaryDirectory() as logdir:
        probes = []
        for test, (label, x, y) in enumerate(KEYPAD):
            w, h = size(label)
            left, right = math.ceil(x - w / 2), math.floor(x + w / 2)
            top, bottom = math.ceil(y - h / 2), math.floor(y + h / 2)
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
