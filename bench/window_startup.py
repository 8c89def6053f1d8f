#!/usr/bin/env python3
"""How long the calculator takes from its start to its whole keypad on the
screen, against the smallest FLTK program that shows the same 36 labelled
boxes (bench/window/minimal_keypad.cpp), under a private Xvfb.

usage: bench/window_startup.py [--runs N] [--build DIR] [--bus] [--also PROGRAM]...

The programs run one after the other, N times each, interleaved in a
changing order, so that the machine's load falls on all of them alike.
"The whole keypad drawn" is seen the same way for every program, by
bench/window/startup_probe: it watches the window through the DAMAGE
extension and, after each drawing that reaches it, reads it back and
compares it with the picture the program settles on (taken once, from a
first run left alone for half a second). The time runs from just before the
program starts to that last drawing. The program's own processor time (user
and system) is taken as the probe stops it, at once after that drawing; the
X server's per run is read from /proc (it includes the probe's reading
back, alike for all).

The minimal program runs twice: as FLTK's idiom has it (FLTK opens the
display, and sets up text input for the locale), and opening the display
itself first, as the calculator does; the ratios are against the second,
the stricter baseline, measured in the same run, and the wall-clock ratio
is also given against the first (FLTK's idiom). --also adds a program to
the comparison, for example an older build of the calculator.

--bus adds the calculator with a desktop's accessibility bus running
(tests/window/accessibility_bus.py), on which it publishes its keypad once
the keypad is drawn, and the first minimal program beside it. They run on a
second private Xvfb, alike in every way, since the bus leaves its address on
the root window, where every program on the first server would find it; the
bus's own clients of that server (its registry) make it busier, so the
calculator with the bus is to be set beside the minimal program with the
bus. Every other program runs with no bus: the environment's session and
accessibility buses are removed.
"""

import argparse
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile

REPO = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(REPO / "tests"))
sys.path.insert(0, str(REPO / "tests" / "window"))
import keypad  # noqa: E402
import accessibility_bus  # noqa: E402
import xvfb  # noqa: E402


def probe(tool, mode, picture, command, env):
    done = subprocess.run([tool, mode, picture, *command], env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=60)
    if done.returncode != 0:
        raise SystemExit(f"startup_probe {mode} {command[0]}: {done.stderr.decode().strip()}")
    return done.stdout.decode().split()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=30, help="runs of each program (30)")
    parser.add_argument("--build", default=str(REPO / "build"), help="the build directory (build/)")
    parser.add_argument("--bus", action="store_true",
                        help="also the calculator with an accessibility bus running")
    parser.add_argument("--also", action="append", default=[], metavar="PROGRAM",
                        help="another program to time in the same way")
    args = parser.parse_args()
    build = pathlib.Path(args.build)
    tool = build / "bench" / "window" / "startup_probe"
    minimal = build / "bench" / "window" / "minimal_keypad"
    calculator = build / "calculator"
    for path in (tool, minimal, calculator):
        if not path.exists():
            raise SystemExit(f"{path} is not built (startup_probe needs libxdamage-dev)")

    if args.bus and accessibility_bus.missing():
        raise SystemExit(f"--bus: {accessibility_bus.missing()}")

    boxes = keypad.face_arguments(keypad.load())
    programs = [("minimal FLTK program, display opened first", [str(minimal), "--open-display", *boxes]),
                ("minimal FLTK program", [str(minimal), *boxes]),
                ("calculator", [str(calculator)])]
    programs += [(path, [path]) for path in args.also]

    servers = [xvfb.Xvfb("800x800x24")]
    bus = None
    plain = {k: v for k, v in os.environ.items()
             if k not in ("CALCULATOR_SCALE", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "NO_AT_BRIDGE")}
    try:
        env = dict(plain, DISPLAY=servers[0].start())
        envs = [env] * len(programs)
        if args.bus:
            servers.append(xvfb.Xvfb("800x800x24"))
            bus = accessibility_bus.Bus(servers[1].start())
            with_bus = dict(plain, **bus.start())
            programs.append(("minimal, display first, bus running", programs[0][1]))
            programs.append(("calculator, bus running", [str(calculator)]))
            envs += [with_bus, with_bus]
        server_of = [servers[1] if e is not env else servers[0] for e in envs]
        with tempfile.TemporaryDirectory() as tmp:
            pictures = []
            for i, (_, command) in enumerate(programs):
                pictures.append(os.path.join(tmp, f"{i}.ppm"))
                probe(tool, "settle", pictures[-1], command, envs[i])
            times = [[] for _ in programs]
            paints = [[] for _ in programs]
            own = [[] for _ in programs]
            cpu = [0.0 for _ in programs]
            for run in range(args.runs):
                order = list(range(len(programs)))
                order = order[run % len(order):] + order[:run % len(order)]
                for i in order:
                    before = server_of[i].cpu_seconds()
                    us, count, program_us = probe(tool, "time", pictures[i], programs[i][1], envs[i])
                    cpu[i] += server_of[i].cpu_seconds() - before
                    times[i].append(int(us) / 1000)
                    paints[i].append(int(count))
                    own[i].append(int(program_us) / 1000)
    finally:
        if bus:
            bus.stop()
        for server in servers:
            server.stop()

    base = statistics.median(times[0])
    idiom = statistics.median(times[1])
    base_own = statistics.median(own[0])
    base_cpu = cpu[0] / args.runs
    print(f"Start to whole keypad drawn, {args.runs} runs of each program, interleaved.")
    print("ratio: the median against the first program's; idiom: against the second's (FLTK's idiom);")
    print("cpu ms: the program's processor time, median, and its ratio to the first's; reports:")
    print("drawings the probe saw reach the window (median); X ms: the X server's processor time per")
    print("run, and its ratio.")
    print(f"{'program':45} {'median ms':>9} {'p10':>7} {'p90':>7} {'ratio':>6} {'idiom':>6}"
          f" {'cpu ms':>6} {'ratio':>6} {'reports':>7} {'X ms':>6} {'ratio':>6}")
    for i, (name, _) in enumerate(programs):
        t = sorted(times[i])
        median = statistics.median(t)
        p10, p90 = t[len(t) // 10], t[(len(t) * 9) // 10]
        program_ms = statistics.median(own[i])
        server_ms = cpu[i] / args.runs * 1000
        cpu_ratio = f"{cpu[i] / args.runs / base_cpu:6.2f}" if base_cpu > 0 else "     -"
        print(f"{name:45} {median:9.2f} {p10:7.2f} {p90:7.2f} {median / base:6.3f} {median / idiom:6.3f}"
              f" {program_ms:6.1f} {program_ms / base_own:6.2f}"
              f" {statistics.median(paints[i]):7.0f} {server_ms:6.1f} {cpu_ratio}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
