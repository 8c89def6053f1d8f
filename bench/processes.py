#!/usr/bin/env python3
"""Whole-process timings of the calculator's dialogs against the least
program that does what a user would set beside it.

Every run is the scripted program started afresh, as a user starts the
calculator: the press comes from KEYPAD_CLICK, standard input from a file
and standard output goes to /dev/null. The baseline is a trivial C++
program that reads two numbers and writes their sum
(bench/sum/sum.cpp, built as the calculator is): what anyone would write
to add two numbers, started the same way. Each case's median wall-clock
time is given as a ratio to the baseline's, measured in the same rounds,
so that the machine's load cancels out.

The runs are interleaved: each round runs every case of every program,
and the baseline, once, in a shuffled order. Given several programs (for
instance a build of an older tree beside build/), each gets its ratios
from the same rounds. Beside the wall-clock time, the processor time
(user and system) of the same runs, which a loaded machine disturbs less.

Targets, and why they hold: a run is a process start, the loading of its
libraries, the program's own start, then the dialog. The trivial program
spends most of its 1.9 million instructions (callgrind, Debian 12's g++)
loading the shared C++ library and starting its streams; the calculator
has its C++ library linked in and reads and writes through its own
console, and runs Add(+) with 1 and 1 in about 0.27 million. So every
dialog that does little beyond starting stays within 1.2 times the
baseline (a fifth for the noise of a shared machine), and Linear Eqn at
100 equations, which reads 10,100 numbers and eliminates a 100 by 100
system in about 3.8 million instructions in all, twice the trivial
program's, within 2 times even were every instruction as slow as the
trivial program's start. Measured on a loaded machine, every dialog ran
in less time than the trivial program; a dialog beyond its target is a
fault worth finding.

Exit status: 0 when the first program meets every target, 1 otherwise.

Usage: bench/processes.py [--rounds N] [--baseline PROGRAM] [PROGRAM...]
       (default program: build/calculator-scripted; baseline:
       build/bench/sum/sum)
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
BASELINE = "sum of two numbers, a trivial C++ program"

# What each ratio to the baseline should stay within (the docstring says
# why): Linear Eqn at 100 equations 2, every other case 1.2.
TARGETS = {"Linear Eqn 100": 2.0}
OTHER_TARGET = 1.2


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
        ("Add(+) 1 1", at("Add(+)"), "1\n1\n"),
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
    parser.add_argument("--baseline", default=str(REPO / "build" / "bench" / "sum" / "sum"),
                        help="the trivial program (default build/bench/sum/sum)")
    parser.add_argument("programs", nargs="*", default=[str(REPO / "build" / "calculator-scripted")])
    args = parser.parse_args()
    programs = [os.path.abspath(p) for p in args.programs]
    baseline = os.path.abspath(args.baseline)
    for p in programs + [baseline]:
        if not os.access(p, os.X_OK):
            raise SystemExit(f"cannot run {p} (build the project first)")

    table = cases(keypad.load())
    times = {(p, name): [] for p in programs for name, _, _ in table}
    times[baseline, BASELINE] = []
    with tempfile.TemporaryDirectory() as tmp:
        inputs = {BASELINE: os.path.join(tmp, "sum")}
        pathlib.Path(inputs[BASELINE]).write_text("1\n1\n")
        for i, (name, _, text) in enumerate(table):
            inputs[name] = os.path.join(tmp, f"input{i}")
            pathlib.Path(inputs[name]).write_text(text)
        runs = [(p, name, click) for p in programs for name, click, _ in table] + [(baseline, BASELINE, None)]

        def run(p, name, click):
            if click is None:
                return run_once([p], {}, inputs[name])
            return run_scripted(p, click, inputs[name])

        for p, name, click in runs:  # warm the page cache and the loader
            run(p, name, click)
        shuffle = random.Random(1)
        for _ in range(args.rounds):
            shuffle.shuffle(runs)
            for p, name, click in runs:
                times[p, name].append(run(p, name, click))

    width = max(len(name) for name in [BASELINE] + [name for name, _, _ in table])
    base_wall = statistics.median(t for t, _ in times[baseline, BASELINE])
    base_cpu = statistics.median(c for _, c in times[baseline, BASELINE])
    print(f"{baseline}: medians of {args.rounds} runs")
    print(f"  {BASELINE:<{width}}  {base_wall * 1e3:6.3f} ms           {base_cpu * 1e3:6.3f} ms")
    missed = []
    for p in programs:
        wall = {name: statistics.median(t for t, _ in times[p, name]) for name, _, _ in table}
        cpu = {name: statistics.median(c for _, c in times[p, name]) for name, _, _ in table}
        print(f"{p}: medians of {args.rounds} runs, and their ratios to the baseline's")
        print(f"  {'':<{width}}  {'wall':>9}  {'ratio':>5}   {'processor':>9}  {'ratio':>5}")
        for name, _, _ in table:
            ratio = wall[name] / base_wall
            target = TARGETS.get(name, OTHER_TARGET)
            met = ratio <= target
            if not met and p == programs[0]:
                missed.append(name)
            print(f"  {name:<{width}}  {wall[name] * 1e3:6.3f} ms  {ratio:5.2f}x"
                  f"  {cpu[name] * 1e3:6.3f} ms  {cpu[name] / base_cpu:5.2f}x"
                  f"  target {target}x: {'met' if met else 'NOT met'}")
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
