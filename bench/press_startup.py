#!/usr/bin/env python3
"""Whole-process timings of the installed program's --press against the
tests' program taking the same press from KEYPAD_CLICK.

calculator --press BUTTON runs BUTTON's dialog with no keypad; it must not
pay for the kits it does not use (the window's and the terminal's
libraries are loaded only when those are tried). The yardstick is the
scripted program (calculator-scripted) given the click on the same button
and the same standard input: the same dialog, the same output, the same
program less the choice of kit. Also compared: --version of both, which
shows the cost of starting either program at all.

Every run is a process started afresh, standard input from a file, standard
output to /dev/null. The runs are interleaved: each round runs every case
of both programs once, in a shuffled order, so that the machine's load
falls on all alike. Each case is given as medians of wall-clock and
processor (user and system) time and their ratios, --press over scripted.
Before the timing, each case's output is checked to be the same from both.

Exit status: 0 when every wall-clock ratio is within the target, 1 when
not.

Usage: bench/press_startup.py [--rounds N] [--build DIR]
"""

import argparse
import os
import pathlib
import random
import statistics
import subprocess
import sys
import tempfile

REPO = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(REPO / "tests"))
import keypad  # noqa: E402
from whole_run import linear_system, run_once  # noqa: E402

TARGET = 1.15


# (name, the button or None for --version, standard input)
CASES = [
    ("--version", None, ""),
    ("Add(+) 1 1", "Add(+)", "1\n1\n"),
    ("x^n 2 3", "x^n", "2\n3\n"),
    ("Prime 1000", "Prime", "1000\n"),
    ("Linear Eqn 100", "Linear Eqn", linear_system()),
]


def commands(build, keys, button):
    """The two command lines and environments of a case: --press, scripted."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("KEYPAD_")}
    calculator, scripted = str(build / "calculator"), str(build / "calculator-scripted")
    if button is None:
        return [([calculator, "--version"], env), ([scripted, "--version"], env)]
    x, y = keypad.by_label(keys, button).centre
    return [([calculator, "--press", button], env), ([scripted], dict(env, KEYPAD_CLICK=f"{x},{y}"))]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=300, help="runs of every case (default 300)")
    parser.add_argument("--build", default=str(REPO / "build"), help="the build directory (build/)")
    args = parser.parse_args()
    build = pathlib.Path(args.build).resolve()
    for name in ("calculator", "calculator-scripted"):
        if not os.access(build / name, os.X_OK):
            raise SystemExit(f"cannot run {build / name} (build the project first)")
    keys = keypad.load(build / "keypad.tsv")

    times = {(name, side): [] for name, _, _ in CASES for side in (0, 1)}
    with tempfile.TemporaryDirectory() as tmp:
        runs = []
        for i, (name, button, text) in enumerate(CASES):
            path = os.path.join(tmp, f"input{i}")
            pathlib.Path(path).write_text(text)
            both = commands(build, keys, button)
            # The same dialog from both, and the loader and page cache warm.
            outputs = []
            for side, (argv, env) in enumerate(both):
                out = os.path.join(tmp, f"output{i}.{side}")
                run_once(argv, env, path, out)
                outputs.append(pathlib.Path(out).read_bytes())
            if button is not None and outputs[0] != outputs[1]:
                raise SystemExit(f"{name}: --press and the click wrote different output")
            runs += [(name, side, argv, env, path) for side, (argv, env) in enumerate(both)]
        shuffle = random.Random(1)
        for _ in range(args.rounds):
            shuffle.shuffle(runs)
            for name, side, argv, env, path in runs:
                times[name, side].append(run_once(argv, env, path))

    version = subprocess.run([str(build / "calculator"), "--version"], capture_output=True, text=True).stdout
    print(f"{build}: {version.splitlines()[0] if version else '?'}; medians of {args.rounds} runs of each,"
          " interleaved")
    print("calculator --press BUTTON against KEYPAD_CLICK=X,Y calculator-scripted (--version: of both)")
    width = max(len(name) for name, _, _ in CASES)
    print(f"  {'':<{width}}  {'--press':>9}  {'scripted':>9}  {'ratio':>5}"
          f"   {'cpu press':>9}  {'scripted':>9}  {'ratio':>5}")
    missed = []
    for name, _, _ in CASES:
        wall = [statistics.median(t for t, _ in times[name, side]) for side in (0, 1)]
        cpu = [statistics.median(c for _, c in times[name, side]) for side in (0, 1)]
        ratio = wall[0] / wall[1]
        met = ratio <= TARGET
        if not met:
            missed.append(name)
        print(f"  {name:<{width}}  {wall[0] * 1e3:6.3f} ms  {wall[1] * 1e3:6.3f} ms  {ratio:5.2f}x"
              f"   {cpu[0] * 1e3:6.3f} ms  {cpu[1] * 1e3:6.3f} ms  {cpu[0] / cpu[1]:5.2f}x"
              f"  target {TARGET}x: {'met' if met else 'NOT met'}")
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
