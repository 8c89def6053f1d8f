#!/usr/bin/env python3
"""Whole-process timings of what the accuracy report costs.

1. Without the option: calculator --press BUTTON of this build against the
   same of another build (the tree before the report, built in a folder of
   its own), on bench/press_startup.py's cases (--version, a trivial
   dialog, the series of x^n, Prime at 1000, Linear Eqn at 100): the
   console's record of the run must cost no run that does not ask for it.
   Target: every wall-clock ratio within 1.02.
2. With the option: Linear Eqn at 100 equations, the heaviest dialog (the
   report's 100 lines, each from the exact solution of the system), with
   --accuracy against the same run without it, both of this build.
   Target: within 1.5.

Every run is a process started afresh, standard input from a file,
standard output and standard error to /dev/null; each round runs every case
once, in a shuffled order, so that the machine's load falls on all alike.
Before the timing, each case's standard output is checked to be the same
bytes from both sides. The figures are medians of wall-clock and processor
(user and system) time, and their ratios.

Exit status: 0 when both targets are met, 1 when not.

Usage: bench/accuracy_cost.py --baseline OTHER/build [--build DIR] [--rounds N]
"""

import argparse
import os
import pathlib
import random
import statistics
import sys
import tempfile

REPO = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(REPO / "tests"))
sys.path.insert(0, str(REPO / "bench"))
from press_startup import CASES  # noqa: E402
from whole_run import run_once  # noqa: E402

WITHOUT_TARGET = 1.02
WITH_TARGET = 1.5
HEAVIEST = "Linear Eqn 100"


def press(build, button, *options):
    program = str(build / "calculator")
    return [program, "--version"] if button is None else [program, "--press", button, *options]


def measure(runs, rounds, tmp):
    """Each (key, argv, input) run once for the output check, then timed
    over the rounds; the medians of wall-clock and processor seconds by key."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("KEYPAD_") and k != "DISPLAY"}
    outputs = {}
    for key, argv, path in runs:
        out = os.path.join(tmp, "output")
        run_once(argv, env, path, out, os.devnull)
        outputs.setdefault(key[0], set()).add(pathlib.Path(out).read_bytes())
    for name, seen in outputs.items():
        if len(seen) != 1:
            raise SystemExit(f"{name}: the two sides wrote different output")
    times = {key: [] for key, _, _ in runs}
    shuffle = random.Random(1)
    order = list(runs)
    for _ in range(rounds):
        shuffle.shuffle(order)
        for key, argv, path in order:
            times[key].append(run_once(argv, env, path, os.devnull, os.devnull))
    return {key: (statistics.median(t for t, _ in v), statistics.median(c for _, c in v)) for key, v in times.items()}


def report(title, rows, target):
    """Prints the rows (name, first, second) of (wall, cpu) medians; returns
    whether every wall-clock ratio is within the target."""
    print(title)
    width = max(len(name) for name, _, _ in rows)
    print(f"  {'':<{width}}  {'wall':>9}  {'against':>9}  {'ratio':>5}   {'cpu':>9}  {'against':>9}  {'ratio':>5}")
    met = True
    for name, first, second in rows:
        ratio = first[0] / second[0]
        met = met and ratio <= target
        print(f"  {name:<{width}}  {first[0] * 1e3:6.3f} ms  {second[0] * 1e3:6.3f} ms  {ratio:5.2f}x"
              f"   {first[1] * 1e3:6.3f} ms  {second[1] * 1e3:6.3f} ms  {first[1] / second[1]:5.2f}x"
              f"  target {target}x: {'met' if ratio <= target else 'NOT met'}")
    return met


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--baseline", required=True, help="the other build's directory (its calculator is the yardstick)")
    parser.add_argument("--build", default=str(REPO / "build"), help="this build's directory (build/)")
    parser.add_argument("--rounds", type=int, default=300, help="runs of every case (default 300)")
    args = parser.parse_args()
    build, baseline = pathlib.Path(args.build).resolve(), pathlib.Path(args.baseline).resolve()
    for b in (build, baseline):
        if not os.access(b / "calculator", os.X_OK):
            raise SystemExit(f"cannot run {b / 'calculator'} (build it first)")

    with tempfile.TemporaryDirectory() as tmp:
        runs = []
        inputs = {}
        for i, (name, button, text) in enumerate(CASES):
            path = os.path.join(tmp, f"input{i}")
            pathlib.Path(path).write_text(text)
            inputs[name] = (button, path)
            runs.append(((name, "this"), press(build, button), path))
            runs.append(((name, "baseline"), press(baseline, button), path))
        button, path = inputs[HEAVIEST]
        runs.append(((HEAVIEST + " --accuracy", "this"), press(build, button, "--accuracy"), path))
        medians = measure(runs, args.rounds, tmp)

    print(f"medians of {args.rounds} runs of each, interleaved; {build} against {baseline}")
    without = report("1. calculator --press BUTTON (--version), this build against the baseline:",
                     [(name, medians[name, "this"], medians[name, "baseline"]) for name, _, _ in CASES],
                     WITHOUT_TARGET)
    with_option = report(f"2. {HEAVIEST}, with --accuracy against without it (this build):",
                         [(HEAVIEST + " --accuracy", medians[HEAVIEST + " --accuracy", "this"],
                           medians[HEAVIEST, "this"])], WITH_TARGET)
    return 0 if without and with_option else 1


if __name__ == "__main__":
    sys.exit(main())
