#!/usr/bin/env python3
"""How long the calculator takes from its start to its whole terminal keypad,
against the smallest ncurses program that draws the same 36 faces
(bench/terminal/minimal_keypad.cpp), each on a pseudo-terminal of its own.

usage: bench/terminal_startup.py [--runs N] [--build DIR] [--size COLSxROWS]
                                 [--term TERM] [--limit RATIO] [--also PROGRAM]...
                                 [--instructions]

Each program first runs once alone, and everything it writes until it has
been quiet for a second is the keypad: those bytes, as many as it wrote.
Then the programs run N times each, one after the other in turns, the first
of each round changing every round, so that the machine's load falls on all
alike. A run's time is from just before the program is started to the
arrival, on the pseudo-terminal, of the byte that completes its keypad;
then the program is ended, and its processor time (user and system, to its
end: it waits idle once the keypad is out) is noted too. Prints the medians
and their ratios to the minimal program's; the exit status is 0 when the
calculator's median time is within LIMIT (1.1) times the minimal program's,
else 1. --also adds another calculator (an older build, say) to the same
rounds, measured as --terminal.

--instructions also counts, once for each program under valgrind's
callgrind, the instructions it runs in user space (the dynamic loader's
included) up to its whole keypad: a figure the machine's load leaves alone,
where the times above swing with it. It needs valgrind; the verdict stays
the time's.
"""

import argparse
import fcntl
import os
import pathlib
import pty
import select
import signal
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

REPO = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(REPO / "tests"))
import keypad  # noqa: E402

QUIET = 1.0          # seconds of silence that end the first, lone run
RUN_TIMEOUT = 10.0


def start(command, env, cols, rows):
    """The program on a new pseudo-terminal of the given size: (pid, master)."""
    pid, master = pty.fork()
    if pid == 0:
        try:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
            os.execve(command[0], command, env)
        finally:
            os._exit(127)
    return pid, master


def stop(pid, master):
    try:
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    os.waitpid(pid, 0)
    os.close(master)


def read_some(master, timeout):
    ready, _, _ = select.select([master], [], [], timeout)
    if not ready:
        return None
    try:
        return os.read(master, 65536)
    except OSError:
        return b""


def settle(command, env, cols, rows):
    """Everything the program writes until it has been quiet: its keypad."""
    pid, master = start(command, env, cols, rows)
    seen = b""
    deadline = time.monotonic() + RUN_TIMEOUT
    try:
        while time.monotonic() < deadline:
            data = read_some(master, QUIET)
            if not data:
                break
            seen += data
    finally:
        stop(pid, master)
    if not seen:
        raise SystemExit(f"{command[0]} wrote nothing")
    return len(seen)


def timed(command, env, cols, rows, expected):
    """Seconds from start to the last byte of the keypad, and the program's
    processor seconds."""
    began = time.perf_counter()
    pid, master = start(command, env, cols, rows)
    got = 0
    try:
        while got < expected:
            data = read_some(master, RUN_TIMEOUT)
            if not data:
                raise SystemExit(f"{command[0]} stopped after {got} of its {expected} bytes")
            got += len(data)
        elapsed = time.perf_counter() - began
    finally:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        _, _, usage = os.wait4(pid, 0)
        os.close(master)
    return elapsed, usage.ru_utime + usage.ru_stime


def counted(command, env, cols, rows, expected, folder):
    """The instructions the program runs up to the last byte of its keypad,
    as callgrind counts them when asked for a dump then."""
    out = pathlib.Path(folder) / "callgrind.out"
    valgrind = ["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}",
                f"--log-file={pathlib.Path(folder) / 'valgrind.log'}"]
    pid, master = start([shutil.which("valgrind"), *valgrind[1:], *command], env, cols, rows)
    try:
        got = 0
        while got < expected:
            data = read_some(master, RUN_TIMEOUT * 6)
            if not data:
                raise SystemExit(f"{command[0]} under callgrind stopped after {got} of its {expected} bytes")
            got += len(data)
        subprocess.run(["callgrind_control", "--dump", str(pid)], capture_output=True, check=True)
        # The dump is whole once its totals are written.
        deadline = time.monotonic() + RUN_TIMEOUT * 6
        while True:
            for dump in pathlib.Path(folder).glob("callgrind.out.*"):
                for line in dump.read_text().splitlines():
                    if line.startswith("totals:"):
                        return int(line.split()[1])
            if time.monotonic() > deadline:
                raise SystemExit(f"callgrind wrote no dump for {command[0]}")
            time.sleep(0.05)
    finally:
        stop(pid, master)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=31, help="runs of each program (31)")
    parser.add_argument("--build", default=str(REPO / "build"), help="the build directory (build/)")
    parser.add_argument("--size", default="80x24", help="the terminal's size, COLSxROWS (80x24)")
    parser.add_argument("--term", default="xterm-256color", help="the terminal type (xterm-256color)")
    parser.add_argument("--limit", type=float, default=1.1, help="the ratio allowed (1.1)")
    parser.add_argument("--also", action="append", default=[], metavar="PROGRAM",
                        help="another calculator to measure in the same rounds")
    parser.add_argument("--instructions", action="store_true",
                        help="count the instructions to the keypad as well, under callgrind")
    args = parser.parse_args()
    cols, rows = (int(n) for n in args.size.split("x"))
    build = pathlib.Path(args.build)
    minimal = build / "bench" / "terminal" / "minimal_keypad"
    calculator = build / "calculator"
    for path in (minimal, calculator):
        if not path.exists():
            raise SystemExit(f"{path} is not built")

    faces = keypad.face_arguments(keypad.load())
    programs = [("minimal ncurses program", [str(minimal), *faces]),
                ("calculator --terminal", [str(calculator), "--terminal"])]
    programs += [(path, [path, "--terminal"]) for path in args.also]
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "NO_COLOR", "ESCDELAY")}
    env["TERM"] = args.term

    expected = [settle(command, env, cols, rows) for _, command in programs]
    times = [[] for _ in programs]
    cpu = [[] for _ in programs]
    for run in range(args.runs):
        for k in range(len(programs)):
            i = (run + k) % len(programs)
            elapsed, processor = timed(programs[i][1], env, cols, rows, expected[i])
            times[i].append(elapsed * 1000)
            cpu[i].append(processor * 1000)

    medians = [statistics.median(t) for t in times]
    cpu_medians = [statistics.median(t) for t in cpu]
    ratio = medians[1] / medians[0]
    print(f"Start to whole keypad on a {cols}x{rows} {args.term} pseudo-terminal, {args.runs} runs of each, "
          "interleaved.")
    print(f"{'program':28} {'bytes':>6} {'median ms':>9} {'p10':>7} {'p90':>7} {'ratio':>6} {'cpu ms':>7} {'ratio':>6}")
    for i, (name, _) in enumerate(programs):
        t = sorted(times[i])
        print(f"{name:28} {expected[i]:6} {medians[i]:9.2f} {t[len(t) // 10]:7.2f} {t[(len(t) * 9) // 10]:7.2f} "
              f"{medians[i] / medians[0]:6.3f} {cpu_medians[i]:7.2f} {cpu_medians[i] / cpu_medians[0]:6.3f}")
    if args.instructions:
        if not shutil.which("valgrind") or not shutil.which("callgrind_control"):
            raise SystemExit("--instructions needs valgrind (Debian package valgrind)")
        print("Instructions to the whole keypad, under callgrind, one run of each.")
        counts = []
        for (name, command), length in zip(programs, expected):
            with tempfile.TemporaryDirectory() as folder:
                counts.append(counted(command, env, cols, rows, length, folder))
            print(f"{name:28} {counts[-1]:>12,} {counts[-1] / counts[0]:6.3f}")
    verdict = "within" if ratio <= args.limit else "NOT within"
    print(f"ratio {ratio:.3f}: {verdict} {args.limit} times the minimal program")
    return 0 if ratio <= args.limit else 1


if __name__ == "__main__":
    sys.exit(main())
