"""A private Xvfb server for the window tests and the window benchmark.

The server runs with -noreset: without it the server resets whenever its
last client disconnects, and a short-lived client (xdotool, xwininfo)
leaving while the calculator is still connecting drops the calculator. It
picks a free display itself (-displayfd), and start() returns only once a
client can connect to it. The screen's background is white (-wr), so that
a window not yet painted shows white and not a pattern that could pass for
a drawing.
"""

import ctypes
import os
import select
import signal
import socket
import struct
import subprocess
import time

import procfs

# A guard against a server that never comes, not a measure.
READY_TIMEOUT = 60.0


class XvfbError(Exception):
    pass


def die_with_parent():
    # Children get SIGKILL when their parent goes, whatever way it goes.
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


def _accepts_connection(number):
    """True when the server on display :number completes the X connection
    handshake, over the same local sockets that Xlib tries."""
    for address in ("\0/tmp/.X11-unix/X%d" % number, "/tmp/.X11-unix/X%d" % number):
        try:
            with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as sock:
                sock.settimeout(2.0)
                sock.connect(address)
                # Connection setup: little-endian, protocol 11.0, no
                # authorization. The reply's first byte is 1 on success.
                sock.sendall(struct.pack("<BxHHHHxx", ord("l"), 11, 0, 0, 0))
                reply = sock.recv(1)
                if reply == b"\1":
                    return True
        except OSError:
            continue
    return False


class Xvfb:
    """One Xvfb process; display is ":N" once start() returned."""

    def __init__(self, screen="800x800x24", log=subprocess.DEVNULL):
        self.screen, self.log = screen, log
        self.process = None
        self.display = None

    def start(self):
        read_fd, write_fd = os.pipe()
        try:
            self.process = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_fd), "-noreset", "-wr", "-nolisten", "tcp",
                 "-screen", "0", self.screen],
                pass_fds=[write_fd], stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log,
                preexec_fn=die_with_parent)
        finally:
            os.close(write_fd)
        deadline = time.monotonic() + READY_TIMEOUT
        try:
            # -displayfd: the server writes its display number once it listens.
            text = b""
            while not text.endswith(b"\n"):
                ready, _, _ = select.select([read_fd], [], [], max(0.0, deadline - time.monotonic()))
                piece = os.read(read_fd, 16) if ready else b""
                if not piece:
                    raise XvfbError("Xvfb did not report a display")
                text += piece
        finally:
            os.close(read_fd)
        number = int(text)
        while not _accepts_connection(number):
            if self.process.poll() is not None:
                raise XvfbError(f"Xvfb ended with status {self.process.returncode}")
            if time.monotonic() > deadline:
                raise XvfbError(f"Xvfb on :{number} accepts no connection")
            time.sleep(0.01)
        self.display = f":{number}"
        return self.display

    def cpu_seconds(self):
        """User and system time the server has used so far."""
        return procfs.cpu_seconds(self.process.pid)

    def stop(self):
        if self.process and self.process.poll() is None:
            # Stopped, not killed, so that it removes its lock and socket.
            self.process.terminate()
            try:
                self.process.wait(timeout=3)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
