"""One whole run of a program, timed from outside, for the benchmarks that
start the calculator afresh every time, as a user does; and the input of
the heaviest dialog, which they share."""

import os
import time


def run_once(argv, env, input_path, output=os.devnull, error=None):
    """Wall-clock and processor seconds of one whole run of argv, standard
    input from input_path, standard output to output and, when error names
    a file, standard error to it; fails on a non-zero status."""
    stdin = os.open(input_path, os.O_RDONLY)
    stdout = os.open(output, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    stderr = os.open(error, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600) if error else None
    actions = [(os.POSIX_SPAWN_DUP2, stdin, 0), (os.POSIX_SPAWN_DUP2, stdout, 1)]
    if stderr is not None:
        actions.append((os.POSIX_SPAWN_DUP2, stderr, 2))
    try:
        start = time.perf_counter()
        pid = os.posix_spawn(argv[0], argv, env, file_actions=actions)
        _, status, usage = os.wait4(pid, 0)
        elapsed = time.perf_counter() - start
    finally:
        os.close(stdin)
        os.close(stdout)
        if stderr is not None:
            os.close(stderr)
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit(f"{' '.join(argv)} ended with status {os.waitstatus_to_exitcode(status)}")
    return elapsed, usage.ru_utime + usage.ru_stime


def lcg(seed):
    """A fixed pseudo-random sequence of 32-bit numbers."""
    while True:
        seed = (seed * 1664525 + 1013904223) % 2**32
        yield seed


def linear_system():
    """Linear Eqn's input at its 100 equations, the heaviest dialog there
    is: equations whose diagonal outweighs the rest of its row, then the
    constants, as decimals of both signs."""
    r = lcg(7)
    rows = []
    for i in range(100):
        rows.append(" ".join(str((next(r) >> 24) % 19 - 9 + (1000 if i == j else 0)) for j in range(100)))
    constants = " ".join(f"{(next(r) >> 24) % 50 - 25}.{(next(r) >> 8) % 100}" for _ in range(100))
    return "100\n" + "\n".join(rows) + "\n" + constants + "\n"
