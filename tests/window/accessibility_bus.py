"""A private accessibility bus on a private X display, as a desktop runs one,
for the window tests and the window benchmark.

A session bus of its own (dbus-run-session) runs at-spi-bus-launcher, which
starts the accessibility bus and leaves its address on the X root window
(AT_SPI_BUS), where the calculator and the clients of the bus find it.
start() returns once that address is there. A launcher started away from
the display (as on a desktop without X) leaves no address there: the
session bus alone knows it, and start() returns once the session bus has
the launcher's name. Without a launcher there is the session bus alone.
Their files go to a folder of the bus's own, removed by stop(); kill() ends
the whole bus at once, as a crash would.
"""

import os
import shutil
import signal
import subprocess
import tempfile
import time

# Waits for what must come: a guard against a hang, long enough for a
# sanitizer build on a machine loaded many times over, never a measure.
READY_TIMEOUT = 60.0
LAUNCHERS = ("/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher")


def launcher():
    """The path of at-spi-bus-launcher, or None."""
    return next((path for path in LAUNCHERS if os.access(path, os.X_OK)), shutil.which("at-spi-bus-launcher"))


def missing():
    """Why no bus can be started here, or None."""
    if not shutil.which("dbus-run-session"):
        return "dbus-run-session not found (Debian package dbus-daemon)"
    if not launcher():
        return "at-spi-bus-launcher not found (Debian package at-spi2-core)"
    if not shutil.which("xprop"):
        return "xprop not found (Debian package x11-utils)"
    return None


class Bus:
    """The accessibility bus of display; env holds what its clients need.
    where: "root window" (its address left there), "session bus" (known to
    the session bus alone) or None (no accessibility bus, a session bus)."""

    def __init__(self, display, where="root window"):
        self.display, self.where = display, where
        self.folder = tempfile.TemporaryDirectory()
        os.chmod(self.folder.name, 0o700)
        self.process = None
        self.env = {}

    def start(self):
        env = dict(os.environ, DISPLAY=self.display, XDG_RUNTIME_DIR=self.folder.name)
        for name in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "NO_AT_BRIDGE") + (
                ("DISPLAY",) if self.where != "root window" else ()):
            env.pop(name, None)
        log = open(os.path.join(self.folder.name, "bus.log"), "wb")
        # The session bus's address first, then the launcher in its place.
        command = [launcher(), "--launch-immediately"] if self.where else ["sleep", "infinity"]
        self.process = subprocess.Popen(
            ["dbus-run-session", "--", "sh", "-c", 'echo "$DBUS_SESSION_BUS_ADDRESS"; exec "$@"', "sh", *command],
            env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=log, start_new_session=True)
        log.close()
        address = self.process.stdout.readline().decode().strip()
        if not address:
            self.stop()
            raise AssertionError("dbus-run-session gave no session bus: " + self.log())
        self.env = {"DISPLAY": self.display, "DBUS_SESSION_BUS_ADDRESS": address,
                    "XDG_RUNTIME_DIR": self.folder.name}
        ready = {"root window": self.address, "session bus": self.on_session_bus, None: lambda: True}[self.where]
        deadline = time.monotonic() + READY_TIMEOUT
        while not ready():
            if self.process.poll() is not None or time.monotonic() > deadline:
                self.stop()
                raise AssertionError(f"the accessibility bus was never there ({self.where}): " + self.log())
            time.sleep(0.02)
        return self.env

    def on_session_bus(self):
        """Whether the launcher's name has an owner on the session bus."""
        done = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                               "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"],
                              env=dict(os.environ, **self.env), stdin=subprocess.DEVNULL, capture_output=True, timeout=30)
        return done.returncode == 0 and b"boolean true" in done.stdout

    def address(self):
        """The address the launcher left on the root window, or ""."""
        done = subprocess.run(["xprop", "-root", "AT_SPI_BUS"], env=dict(os.environ, DISPLAY=self.display),
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=30)
        text = done.stdout.decode()
        return text.split('"')[1] if done.returncode == 0 and text.count('"') >= 2 else ""

    def log(self):
        with open(os.path.join(self.folder.name, "bus.log"), "rb") as f:
            return f.read().decode(errors="replace")

    def kill(self):
        """Ends every process of the bus at once."""
        self._signal(signal.SIGKILL)
        if self.process:
            self.process.wait()

    def _signal(self, number):
        # What the launcher started lives in the same process group, and may
        # outlive dbus-run-session.
        try:
            os.killpg(self.process.pid, number)
        except (ProcessLookupError, AttributeError):
            pass

    def stop(self):
        if self.process:
            self._signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                pass
            self.kill()
            self.process.stdout.close()
        self.folder.cleanup()
