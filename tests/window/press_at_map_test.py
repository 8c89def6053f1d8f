"""Presses made within milliseconds of the window appearing, by window_tool
press-at-map under a private Xvfb: none may be lost. A file of its own: its
presses need XTest in window_tool, which the other window tests do not.
"""

import subprocess

import pytest

import window_session
import xvfb
from window_session import READY_TIMEOUT, expect_outcome

RUNS = 20


@pytest.mark.needs(Xvfb="xvfb", xdotool="xdotool", xwininfo="x11-utils")
def test_press_at_map(session):
    # A press made the moment the window appears is a press on the visible
    # keypad: it must be heard, run after run. Most runs press between
    # buttons, which ends the run at once; every fifth presses "Add(+)".
    s, add, gap = session, window_session.ADD, window_session.GAP
    delays = []
    for run in range(1, RUNS + 1):
        on_add = run % 5 == 0
        x, y = add if on_add else gap
        presser = subprocess.Popen([s.tool, "press-at-map", "Calculator", str(x), str(y)], env=s.env,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   preexec_fn=xvfb.die_with_parent)
        try:
            if presser.stdout.readline() != b"ready\n":
                status, errors = presser.wait(), presser.stderr.read().decode().strip()
                if status == 77:
                    pytest.skip(f"window_tool cannot time presses to the map: {errors}")
                pytest.fail(f"window_tool press-at-map did not start: {errors}")
            s.start(b"3\n4\n")
            report, errors = presser.communicate(timeout=READY_TIMEOUT + 20)
        finally:
            if presser.poll() is None:
                presser.kill()
                presser.wait()
        assert presser.returncode == 0, f"run {run}: no press at the map: {errors.decode().strip()}"
        try:
            outcome = s.finish()
        except AssertionError:
            pytest.fail(f"run {run}: the press made {report.decode().strip()} was lost")
        expect_outcome(outcome, 0, b"Enter first number\nEnter second number\nSum is7" if on_add else b"")
        delays.append(float(report.split()[0]))
    delays.sort()
    print(f"{len(delays)} presses made {delays[0]:.1f} to {delays[-1]:.1f} ms after the map"
          f" (median {delays[len(delays) // 2]:.1f} ms), all heard")
