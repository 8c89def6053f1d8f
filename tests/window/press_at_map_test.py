"""Presses made within milliseconds of the window appearing, by window_tool
press-at-map under a private Xvfb: none may be lost. A file of its own: its
presses need XTest in window_tool, which the other window tests do not.
"""

import pytest

import window_session
from window_session import expect_outcome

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
        report = s.start_at_map(b"3\n4\n", "press-at-map", "Calculator", str(x), str(y))
        if report is None:
            pytest.skip("window_tool cannot time presses to the map: it was built without XTest")
        try:
            outcome = s.finish()
        except AssertionError:
            pytest.fail(f"run {run}: the press made {report.decode().strip()} was lost")
        expect_outcome(outcome, 0, b"Enter first number\nEnter second number\nSum is7" if on_add else b"")
        delays.append(float(report.split()[0]))
    delays.sort()
    print(f"{len(delays)} presses made {delays[0]:.1f} to {delays[-1]:.1f} ms after the map"
          f" (median {delays[len(delays) // 2]:.1f} ms), all heard")
