"""The window on the desktop's accessibility bus, as a screen reader meets it.

Under a private Xvfb with a private accessibility bus (accessibility_bus.Bus:
dbus-run-session and at-spi-bus-launcher; its address on the root window, or
known to the session bus alone), a client of the bus
(accessibility_client.py, pyatspi) finds the application "calculator", its
frame "Calculator" and the 36 buttons, named in the keypad table's order,
their extents on the face as drawn at scales 1 and 2, and their states; hears
the focus events while xdotool types Tab and the arrows; and presses buttons
with their action "click", which gives the flash and the bytes of a click on
them. Without a bus, with a session bus alone, or with a bus that refuses or
is switched off, the window is drawn and pressed as always, and with none it
loads none of the bus's libraries; neither do the other ways in. A bus killed while the keypad
waits stops nothing, and the keypad spends no processor time while nothing
happens, bus or none.
"""

import json
import os
import pty
import select
import signal
import subprocess
import sys
import time

import pytest

import accessibility_bus
import keypad
import procfs
import window_session
from window_session import expect_outcome, keypad_faults, window_size

window_session.load_keys()
KEY, KEYS, ADD = window_session.KEY, window_session.KEYS, window_session.ADD
X_TOOLS = pytest.mark.needs(Xvfb="xvfb", xdotool="xdotool", xwininfo="x11-utils")
PYTHON = "/usr/bin/python3"
CLIENT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "accessibility_client.py")
# Its file name carries the modules' interface version, which CTest gives.
MODULE = f"window-accessibility-{os.environ.get('MODULE_VERSION')}.so"
BUS_LIBRARIES = ("libatk-1.0", "libatk-bridge-2.0", "libatspi", "libglib-2.0", "libgobject-2.0", "libdbus-1")
BUTTON_STATES = {"enabled", "focusable", "sensitive", "showing", "visible"}
ADD_RUN = (0, b"Enter first number\nEnter second number\nSum is7", b"")
EVENT_TIMEOUT = 60.0
# Processor time over an idle second: a wait that spins takes the whole second.
IDLE_CPU = 0.1


def bus_missing(calculator):
    """Why the window cannot be tried on a bus here, or None."""
    why = accessibility_bus.missing()
    if why:
        return why
    if not os.environ.get("MODULE_VERSION"):
        pytest.fail("MODULE_VERSION is not set (CTest sets it; see tests/CMakeLists.txt)", pytrace=False)
    if not os.path.exists(os.path.join(os.path.dirname(calculator), "kits", MODULE)):
        return f"{MODULE} is not built (Debian packages libatk1.0-dev libatk-bridge2.0-dev)"
    if subprocess.run([PYTHON, "-c", "import pyatspi"], capture_output=True).returncode != 0:
        return f"pyatspi not found for {PYTHON} (Debian package python3-pyatspi)"
    return None


@pytest.fixture
def bus(request, session):
    """The display's accessibility bus: its address on the root window, or
    where the test's mark bus(where) says (accessibility_bus.Bus)."""
    why = bus_missing(session.calculator)
    if why:
        pytest.skip(f"the window on the accessibility bus, {why}")
    mark = request.node.get_closest_marker("bus")
    b = accessibility_bus.Bus(session.xvfb.display, *(mark.args if mark else ()))
    session.env.update(b.start())
    yield b
    b.stop()


def client_environment(bus):
    return dict({k: v for k, v in os.environ.items() if k not in ("AT_SPI_BUS_ADDRESS", "NO_AT_BRIDGE")}, **bus.env)


def client(bus, *words):
    done = subprocess.run([PYTHON, CLIENT, *map(str, words)], env=client_environment(bus), stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=accessibility_bus.READY_TIMEOUT + 60)
    assert done.returncode == 0, f"accessibility_client {words[0]} failed: {done.stderr.decode().strip()}"
    return json.loads(done.stdout)


def states(names):
    """pyatspi's state names ("STATE_FOCUSED") as words ("focused")."""
    return {name.lower().removeprefix("state_").replace("_", " ") for name in names}


def origin(session):
    """The window's drawing area's top left corner on the screen."""
    info = session.run("xwininfo", "-id", session.window).stdout.decode()
    at = dict(line.strip().split(":", 1) for line in info.splitlines() if line.strip().startswith("Absolute upper-left"))
    return int(at["Absolute upper-left X"]), int(at["Absolute upper-left Y"])


def face(key, scale):
    x0, y0, x1, y1 = key.device_box(scale)
    return [x0, y0, x1 - x0 + 1, y1 - y0 + 1]


def idle_cpu(pid):
    """The processor time the process takes over one second of nothing."""
    before = procfs.cpu_seconds(pid)
    time.sleep(1.0)
    return procfs.cpu_seconds(pid) - before


def bus_libraries(pid):
    return sorted({os.path.basename(path) for path in procfs.mapped_files(pid)
                   if os.path.basename(path).startswith(BUS_LIBRARIES)})


@X_TOOLS
@pytest.mark.screen("1100x1500x24")
@pytest.mark.parametrize("scale", [1, 2])
def test_the_keypad_on_the_bus(session, bus, scale):
    session.start(env={"CALCULATOR_SCALE": str(scale)})
    session.wait_ready(scale)
    tree = client(bus, "tree", session.calc.pid)
    left, top = origin(session)
    assert tree["name"] == "calculator"
    assert [(f["name"], f["role"]) for f in tree["frames"]] == [("Calculator", "frame")]
    frame = tree["frames"][0]
    assert frame["screen"] == [left, top, *window_size(scale)], "the frame is not where the window is"
    assert BUTTON_STATES - {"focusable"} | {"active"} <= states(frame["states"]), \
        f"the waiting frame's states: {frame['states']}"
    assert [c["name"] for c in frame["children"]] == [k.label for k in KEYS]
    for key, button in zip(KEYS, frame["children"]):
        x, y, width, height = face(key, scale)
        assert (button["role"], button["actions"]) == ("push button", ["click"]), f"{key.label}: {button}"
        assert states(button["states"]) == BUTTON_STATES, f"{key.label}: states {button['states']}"
        assert button["window"] == [x, y, width, height], f"{key.label}: not on its face in the window"
        assert button["screen"] == [left + x, top + y, width, height], f"{key.label}: not on its face on the screen"
    session.expect_running()


@X_TOOLS
@pytest.mark.bus("session bus")
def test_found_through_the_session_bus(session, bus):
    # No address on the root window: the session bus tells where the bus is.
    session.start()
    session.wait_ready()
    tree = client(bus, "tree", session.calc.pid)
    assert (tree["name"], [f["name"] for f in tree["frames"]]) == ("calculator", ["Calculator"])
    assert len(tree["frames"][0]["children"]) == len(KEYS)


class Listener:
    """accessibility_client.py events, read line by line."""

    def __init__(self, bus, pid):
        self.process = subprocess.Popen([PYTHON, CLIENT, "events", str(pid)], env=client_environment(bus),
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.pending = b""
        assert self.line() == "ready", "the client did not start listening"

    def line(self):
        deadline = time.monotonic() + EVENT_TIMEOUT
        while b"\n" not in self.pending:
            left = deadline - time.monotonic()
            ready = select.select([self.process.stdout], [], [], max(0.0, left))[0] if left > 0 else []
            chunk = os.read(self.process.stdout.fileno(), 4096) if ready else b""
            if not chunk:
                self.process.kill()
                raise AssertionError(f"no event came ({self.process.stderr.read().decode().strip()})")
            self.pending += chunk
        text, self.pending = self.pending.split(b"\n", 1)
        return text.decode()

    def until(self, label):
        """The events up to and with both the focus event and the focused
        state's change of label."""
        heard = []
        while not {("focus:", 1), ("object:state-changed:focused", 1)} <= {
                (e["type"], 1) for e in heard if e["name"] == label and (e["type"] == "focus:" or e["detail1"] == 1)}:
            heard.append(json.loads(self.line()))
        return heard

    def stop(self):
        self.process.kill()
        self.process.wait()


@X_TOOLS
def test_the_focus_is_heard_as_it_moves(session, bus):
    session.start(b"3\n4\n")
    session.wait_ready()
    listener = Listener(bus, session.calc.pid)
    try:
        session.xdotool("windowfocus", "--sync", session.window)
        was = None
        for typed, label in [("Tab", "Add(+)"), ("Tab", "Sub(-)"), ("Down", "log"), ("Right", "ln"),
                             ("shift+Tab", "log")]:
            session.xdotool("key", typed)
            heard = listener.until(label)
            gained = [e for e in heard if e["type"] == "object:state-changed:focused" and e["detail1"] == 1]
            assert [e["name"] for e in gained] == [label], f"after {typed}: {heard}"
            assert gained[0]["focused"], f"{label} does not say it is focused: {heard}"
            if was:
                assert {"type": "object:state-changed:focused", "name": was, "detail1": 0, "focused": False} in heard, \
                    f"after {typed}, {was} did not lose the focus: {heard}"
            was = label
    finally:
        listener.stop()
    session.xdotool("key", "Escape")
    expect_outcome(session.finish(), 0, b"")


@X_TOOLS
@pytest.mark.parametrize("label, stdin", [("Add(+)", b"3\n4\n"), ("x^n", b"2\n3\n"), ("nCr", b"5\n2\n")])
def test_the_click_action_presses_as_a_click(session, bus, label, stdin):
    key = KEY[label]
    session.start(stdin)
    session.wait_ready()
    session.press(*key.centre)
    clicked = session.finish()

    session.start(stdin)
    session.wait_ready()
    # The face watched from before the action, for the flash.
    x0, y0, _, _ = key.box
    watch = subprocess.Popen([session.tool, "watch-red", session.window, str(x0 + 2), str(y0 + 2), str(EVENT_TIMEOUT)],
                             env=session.env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE)
    try:
        assert watch.stdout.readline() == b"ready\n", "window_tool watch-red did not start"
        # Straight after the action, another button's, which comes while the
        # first press is taken or flashes, and must change nothing.
        done = client(bus, "click", session.calc.pid, label, "Sub(-)")
        flashed = watch.wait(timeout=EVENT_TIMEOUT + 10) == 0
    finally:
        if watch.poll() is None:
            watch.kill()
        watch.wait()
        watch.stdout.close()
    assert done[0], f"the action on {label} failed"
    assert flashed, f"{label} never flashed red after its action"
    assert session.finish() == clicked, "the action's run differs from the click's"


BUSES = {
    # name: (what bus runs, as accessibility_bus.Bus's where, or False for
    # none at all; the calculator's environment added; whether the bus's
    # libraries are loaded, None where either may be: with a session bus
    # they may be, to ask it whether an accessibility bus runs)
    "none": (False, {}, False),
    "a bus": ("root window", {}, True),
    "a bus, NO_AT_BRIDGE=1": ("root window", {"NO_AT_BRIDGE": "1"}, False),
    "a bus that refuses": (False, {"AT_SPI_BUS_ADDRESS": "unix:path=/nonexistent/at-spi-bus"}, True),
    "a session bus and no accessibility bus": (None, {}, None),
}


@X_TOOLS
@pytest.mark.parametrize("case", BUSES)
def test_drawn_and_pressed_whatever_the_bus(session, case):
    where, env, loaded = BUSES[case]
    if (where is not False or loaded is not False) and (why := bus_missing(session.calculator)):
        pytest.skip(f"the window on the accessibility bus, {why}")
    bus = accessibility_bus.Bus(session.xvfb.display, where) if where is not False else None
    if bus:
        session.env.update(bus.start())
    try:
        drawn_and_pressed(session, env, loaded)
    finally:
        if bus:
            bus.stop()


def drawn_and_pressed(session, env, loaded):
    session.start(None, env=env)
    faults = keypad_faults(session.wait_ready())
    assert not faults, "keypad drawn wrongly:\n" + "\n".join(faults)
    session.press(*ADD)
    # By the dialog's first prompt the keypad has been on the screen, so
    # the bus has been tried.
    session.wait_output(b"Enter first number\n")
    libraries = bus_libraries(session.calc.pid)
    session.calc.stdin.write(b"3\n4\n")
    session.calc.stdin.close()
    expect_outcome(session.finish(), *ADD_RUN)
    if loaded is True:
        assert any(name.startswith("libatk-bridge-2.0.so") for name in libraries), \
            f"the bridge was not loaded: {libraries}"
    elif loaded is False:
        assert libraries == [], f"libraries of the bus loaded with no bus to talk to: {libraries}"


@X_TOOLS
def test_idle_and_the_bus_killed_while_the_keypad_waits(session, bus):
    session.start(b"3\n4\n")
    session.wait_ready()
    client(bus, "tree", session.calc.pid)
    spent = idle_cpu(session.calc.pid)
    assert spent < IDLE_CPU, f"the waiting keypad took {spent:.2f} s of processor time in an idle second"
    bus.kill()
    spent = idle_cpu(session.calc.pid)
    assert spent < IDLE_CPU, f"the keypad took {spent:.2f} s of processor time in an idle second once the bus died"
    # The focus moves, with nobody to tell, and Enter presses.
    session.xdotool("windowfocus", "--sync", session.window)
    session.xdotool("key", "Tab", "Return")
    expect_outcome(session.finish(), *ADD_RUN)


def loaded_by(calculator, words, tmp_path, terminal=None, until=b""):
    """The files a run of the calculator loaded, as LD_DEBUG=files tells: with
    a pty of TERM terminal for its standard streams (None: pipes), and once
    the terminal shows until, its end, with the files it has mapped then (a
    module is loaded by the name /proc/self/fd/N, which the map resolves)."""
    log = tmp_path / "ld"
    env = keypad.plain_environment(LD_DEBUG="files", LD_DEBUG_OUTPUT=str(log))
    mapped = set()
    if terminal is None:
        subprocess.run([calculator, *words], env=env, input=b"2\n3\n", capture_output=True, timeout=30)
    else:
        env["TERM"] = terminal
        pid, master = pty.fork()
        if pid == 0:
            os.execve(calculator, [calculator, *words], env)
        screen, deadline = b"", time.monotonic() + 30
        try:
            while until not in screen and time.monotonic() < deadline:
                if select.select([master], [], [], 1.0)[0]:
                    screen += os.read(master, 4096)
            assert until in screen, f"{' '.join(words)} never showed {until!r}: {screen[-300:]!r}"
            mapped = procfs.mapped_files(pid)
        finally:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
            os.close(master)
    text = "".join(p.read_text(errors="replace") for p in tmp_path.glob("ld.*"))
    return {line.split("file=", 1)[1].split()[0] for line in text.splitlines() if "file=" in line} | mapped


@pytest.mark.parametrize("words, terminal, until", [
    (["--press", "x^n"], None, b""),
    (["--list"], None, b""),
    (["--line"], "dumb", b"Button"),
    (["--terminal"], "xterm", b"nCr"),
], ids=["press", "list", "line", "terminal"])
def test_the_other_ways_in_load_nothing_of_the_bus(calculator, tmp_path, words, terminal, until):
    files = loaded_by(calculator, words, tmp_path, terminal, until)
    assert files, "LD_DEBUG told nothing"
    found = sorted(f for f in files if os.path.basename(f).startswith(BUS_LIBRARIES) or MODULE in f)
    assert not found, f"{' '.join(words)} loaded {found}"
    if words == ["--terminal"]:
        assert any(f.endswith(f"/terminal-{os.environ['MODULE_VERSION']}.so") for f in files), \
            "the terminal keypad did not run"
