#!/usr/bin/env python3
"""Whole-process timings of the heavy dialogs against a trivial run.

Every run is the scripted program started afresh, as a user starts the
calculator: the press comes from KEYPAD_CLICK, standard input from a file
and standard output goes to /dev/null. The trivial runs are a press between
buttons (no dialog) and "Add(+)" with 1 and 1; each heavy dialog's median
wall-clock time is given as a ratio to the median of "Add(+)" with 1 and 1
measured in the same run, so that the machine's load cancels out.

The runs are interleaved: each round runs every case of every program once,
in a shuffled order. Given several programs (for instance a build of an
older tree beside build/), each gets its own baseline and ratios, all from
the same rounds. Beside the wall-clock time, the processor time (user and
system) of the same runs, which a loaded machine disturbs less.

Exit status: 0 when the first program meets every target (Linear Eqn at 100
equations within 1.2 times the baseline, every other case within 1.1
times), 1 otherwise.

Usage: bench/processes.py [--rounds N] [PROGRAM...]
       (default program: build/calculator-scripted)
"""

import argparse
import os
import pathlib
import random
import statistics
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests"))
import keypad  # noqa: E402
from whole_run import lcg, linear_system, run_once  # noqa: E402

REPO = pathlib.Path(__file__).resolve().parent.parent
BASELINE = "Add(+) 1 1"

# What each ratio should stay within: Linear Eqn at 100 equations 1.2, every
# other case 1.1.
TARGETS = {"Linear Eqn 100": 1.2}
OTHER_TARGET = 1.1


def integers(count, seed):
    r = lcg(seed)
    return " ".join(str((next(r) >> 12) - (1 << 19)) for _ in range(count)) + "\n"


def cases(keys):
    def at(label):
        x, y = keypad.by_label(keys, label).centre
        return f"{x},{y}"

    # A press on no button: the first whole pixel left of "Add(+)".
    add = keypad.by_label(keys, "Add(+)")
    gap = (add.box[0] - 1, add.centre[1])
    assert keypad.index_at(keys, *gap) is None
    return [
        ("press between buttons", f"{gap[0]},{gap[1]}", ""),
        (BASELINE, at("Add(+)"), "1\n1\n"),
        ("Linear Eqn 100", at("Linear Eqn"), linear_system()),
        ("Prime 1000", at("Prime"), "1000\n"),
        ("Matrix add 20x20", at("Matrix"), "1\n20 20\n" + integers(400, 1) + integers(400, 2)),
        ("Matrix subtract 20x20", at("Matrix"), "2\n20 20\n" + integers(400, 3) + integers(400, 4)),
        # The key that the wait after a product takes comes last.
        ("Matrix multiply 5x5", at("Matrix"), "3\n5 5\n5 5\n" + integers(25, 5) + integers(25, 6) + "k"),
        # Flat and tiny: the logarithm and arccosine series run their longest.
        ("Triangle Prop flat 0.05 by 0.00001", at("Triangle Prop"), "0 0\n0.05 0\n0.025 0.00001\n1\n"),
    ]


def run_scripted(program, click, input_path):
    """One whole run of the scripted program pressing at click."""
    env = dict(os.environ, KEYPAD_CLICK=click)
    env.pop("KEYPAD_LOG", None)
    return run_once([program], env, input_path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=300, help="runs of every case (default 300)")
    parser.add_argument("programs", nargs="*", default=[str(REPO / "build" / "calculator-scripted")])
    args = parser.parse_args()
    programs = [os.path.abspath(p) for p in args.programs]
    for p in programs:
        if not os.access(p, os.X_OK):
            raise SystemExit(f"cannot run {p} (build the project first)")

    table = cases(keypad.load())
    times = {(p, name): [] for p in programs for name, _, _ in table}
    with tempfile.TemporaryDirectory() as tmp:
        inputs = {}
        for i, (name, _, text) in enumerate(table):
            inputs[name] = os.path.join(tmp, f"input{i}")
            pathlib.Path(inputs[name]).write_text(text)
        runs = [(p, name, click) for p in programs for name, click, _ in table]
        for p, name, click in runs:  # warm the page cache and the loader
            run_scripted(p, click, inputs[name])
        shuffle = random.Random(1)
        for _ in range(args.rounds):
            shuffle.shuffle(runs)
            for p, name, click in runs:
                times[p, name].append(run_scripted(p, click, inputs[name]))

    width = max(len(name) for name, _, _ in table)
    missed = []
    for p in programs:
        wall = {name: statistics.median(t for t, _ in times[p, name]) for name, _, _ in table}
        cpu = {name: statistics.median(c for _, c in times[p, name]) for name, _, _ in table}
        print(f"{p}: medians of {args.rounds} runs, and their ratios to {BASELINE!r}")
        print(f"  {'':<{width}}  {'wall':>9}  {'ratio':>5}   {'processor':>9}  {'ratio':>5}")
        for name, _, _ in table:
            ratio = wall[name] / wall[BASELINE]
            line = (f"  {name:<{width}}  {wall[name] * 1e3:6.3f} ms  {ratio:5.2f}x"
                    f"  {cpu[name] * 1e3:6.3f} ms  {cpu[name] / cpu[BASELINE]:5.2f}x")
            if name != BASELINE:
                target = TARGETS.get(name, OTHER_TARGET)
                met = ratio <= target
                if not met and p == programs[0]:
                    missed.append(name)
                line += f"  target {target}x: {'met' if met else 'NOT met'}"
            print(line)
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
