"""A pseudo-terminal hung up under the waiting keypad: with SIGHUP ignored,
one line and status 1 once reading fails, without spinning on the failed
reads. With SIGHUP, the same or the signal's own end: the kernel wakes the
reader before it sends the signal, and the program may see either first.

The calculator runs straight on the pty, the session's leader, as a program
that a terminal window starts; no tmux is needed.
"""

import fcntl
import os
import pty
import select
import signal
import struct
import termios
import time

import pytest

from terminal_pane import EXIT_TIMEOUT, READY_TIMEOUT


@pytest.mark.parametrize("ignore_hup", [False, True], ids=["hangup", "hangup_with_sighup_ignored"])
def test_hangup(calculator, ignore_hup):
    err_read, err_write = os.pipe()
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    env["TERM"] = "xterm-256color"
    pid, master = pty.fork()
    if pid == 0:
        try:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
            if ignore_hup:
                signal.signal(signal.SIGHUP, signal.SIG_IGN)
            os.dup2(err_write, 2)
            os.execve(calculator, [calculator, "--terminal"], env)
        finally:
            os._exit(127)
    os.close(err_write)
    try:
        seen, deadline = b"", time.monotonic() + READY_TIMEOUT
        while b"Complex" not in seen:
            assert time.monotonic() < deadline, f"the keypad was not drawn: {seen[-200:]!r}"
            ready, _, _ = select.select([master], [], [], 0.1)
            if ready:
                seen += os.read(master, 65536)
        os.close(master)
        master = None
        deadline = time.monotonic() + EXIT_TIMEOUT
        while True:
            done, status, usage = os.wait4(pid, os.WNOHANG)
            if done:
                break
            assert time.monotonic() < deadline, "the calculator kept running on a hung-up terminal"
            time.sleep(0.02)
        pid = None
        stderr = os.read(err_read, 4096)
    finally:
        if master is not None:
            os.close(master)
        if pid:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
        os.close(err_read)
    cpu = usage.ru_utime + usage.ru_stime
    assert cpu < 1.0, f"{cpu:.2f} s of processor time: the calculator spun on the dead terminal"
    lost = os.WIFEXITED(status) and os.WEXITSTATUS(status) == 1 and stderr == b"calculator: lost the terminal\n"
    hung_up = os.WIFSIGNALED(status) and os.WTERMSIG(status) == signal.SIGHUP and stderr == b""
    assert lost or (hung_up and not ignore_hup), (
        f"wait status {status:#x} and standard error {stderr!r}, expected status 1 and 'lost the terminal'"
        + ("" if ignore_hup else ", or the end by SIGHUP"))
