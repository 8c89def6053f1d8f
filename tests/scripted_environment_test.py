"""The scripted kit's KEYPAD_CLICK and KEYPAD_LOG, usable and not.

KEYPAD_CLICK must be X,Y: two whole numbers and nothing else, a press inside
the 500 by 700 window. KEYPAD_LOG, when set and not empty, must name a
regular file that can be written, or one that can be made. Any other value
gives one line on standard error naming the variable and the reason, status
2, no dialog (standard input holds an answer for "Add(+)") and no log file
left behind; a FIFO is refused at once, without waiting for a reader.
"""

import os
import pwd
import shutil
import subprocess
import tempfile
from typing import NamedTuple

import pytest

import keypad

ADD = "%d,%d" % keypad.by_label(keypad.load(), "Add(+)").centre
ADD_OUTPUT = b"Enter first number\nEnter second number\nSum is7"
UNSET = object()


def click_error(value, reason):
    return f"calculator: KEYPAD_CLICK '{value}': {reason}\n"


MALFORMED = "not X,Y with two whole numbers"
OUTSIDE = "outside the 500 by 700 window"


class Case(NamedTuple):
    click: object     # KEYPAD_CLICK, or UNSET
    log: object       # KEYPAD_LOG, or UNSET
    status: int
    stderr: str

    def __str__(self):
        def shown(v):
            return "unset" if v is UNSET else repr(v)
        return f"KEYPAD_CLICK={shown(self.click)} KEYPAD_LOG={shown(self.log)}"


# The log is a name in a fresh folder: "new.log" does not exist, "old.log" is
# a regular file, "fifo" a FIFO, "folder" a folder, "missing/x.log" lies in no folder,
# "locked/x.log" in a folder that may not be written; other names are used
# as they stand. {log} in the expected message is the log's path.
CASES = [
    Case(ADD, UNSET, 0, ""),
    Case("0,0", UNSET, 0, ""),
    Case("499,699", UNSET, 0, ""),
    Case(UNSET, UNSET, 2, "calculator: KEYPAD_CLICK: not set (the press, as X,Y)\n"),
    Case("", UNSET, 2, click_error("", MALFORMED)),
    Case("50;50", UNSET, 2, click_error("50;50", MALFORMED)),
    Case("50", UNSET, 2, click_error("50", MALFORMED)),
    Case("50,", UNSET, 2, click_error("50,", MALFORMED)),
    Case("50,50x", UNSET, 2, click_error("50,50x", MALFORMED)),
    Case("50,50,50", UNSET, 2, click_error("50,50,50", MALFORMED)),
    Case("50.0,50", UNSET, 2, click_error("50.0,50", MALFORMED)),
    Case(" 50,50", UNSET, 2, click_error(" 50,50", MALFORMED)),
    Case("50,50\n", UNSET, 2, click_error("50,50\\x0a", MALFORMED)),
    # 65586 * 65536 + 50 wraps around to the same int as 50,50.
    Case("65586,50", UNSET, 2, click_error("65586,50", OUTSIDE)),
    Case("-1,50", UNSET, 2, click_error("-1,50", OUTSIDE)),
    Case("50,-1", UNSET, 2, click_error("50,-1", OUTSIDE)),
    Case("500,50", UNSET, 2, click_error("500,50", OUTSIDE)),
    Case("50,700", UNSET, 2, click_error("50,700", OUTSIDE)),
    Case("99999999999999999999,50", UNSET, 2, click_error("99999999999999999999,50", OUTSIDE)),
    Case(ADD, "", 0, ""),
    Case(ADD, "new.log", 0, ""),
    Case(ADD, "old.log", 0, ""),
    Case(ADD, "missing/x.log", 2, "calculator: KEYPAD_LOG '{log}': No such file or directory\n"),
    Case(ADD, "locked/x.log", 2, "calculator: KEYPAD_LOG '{log}': Permission denied\n"),
    Case(ADD, "fifo", 2, "calculator: KEYPAD_LOG '{log}': not a regular file\n"),
    Case(ADD, "folder", 2, "calculator: KEYPAD_LOG '{log}': not a regular file\n"),
    Case(ADD, "/dev/null", 2, "calculator: KEYPAD_LOG '{log}': not a regular file\n"),
    # The press is looked at first: a refused press makes no log file.
    Case("65586,50", "new.log", 2, click_error("65586,50", OUTSIDE)),
]


def as_nobody():
    """For the locked folder: root may write anywhere, nobody may not."""
    if os.geteuid() == 0:
        nobody = pwd.getpwnam("nobody")
        os.setgroups([])
        os.setgid(nobody.pw_gid)
        os.setuid(nobody.pw_uid)


@pytest.mark.parametrize("case", CASES, ids=str)
def test_variables(calculator_scripted, case):
    scripted, click, log, status, stderr = calculator_scripted, *case
    # In a folder of its own outside pytest's, which may be closed to the
    # user nobody.
    with tempfile.TemporaryDirectory() as folder:
        os.chmod(folder, 0o755)
        os.mkfifo(os.path.join(folder, "fifo"))
        os.mkdir(os.path.join(folder, "folder"))
        os.mkdir(os.path.join(folder, "locked"), 0o555)
        with open(os.path.join(folder, "old.log"), "w") as f:
            f.write("earlier line\n")
        env = {k: v for k, v in os.environ.items() if k not in ("KEYPAD_CLICK", "KEYPAD_LOG")}
        if click is not UNSET:
            env["KEYPAD_CLICK"] = click
        path = None
        if log is not UNSET:
            path = log if log == "" or log.startswith("/") else os.path.join(folder, log)
            env["KEYPAD_LOG"] = path
        program, preexec = scripted, None
        if log == "locked/x.log" and os.geteuid() == 0:
            # Run as nobody, from a copy that nobody can reach whatever the
            # folders above the build tree let others do.
            program = os.path.join(folder, "calculator-scripted")
            shutil.copy(scripted, program)
            preexec = as_nobody
        try:
            done = subprocess.run([program], input=b"3\n4\n", capture_output=True, env=env, timeout=10,
                                  preexec_fn=preexec)
        except subprocess.TimeoutExpired:
            pytest.fail("timed out (blocked on the log?)")
        assert done.returncode == status
        assert done.stderr.decode(errors="replace") == stderr.format(log=path)
        assert done.stdout == (ADD_OUTPUT if status == 0 and click == ADD else b"")
        if path and log in ("new.log", "old.log"):
            if status == 2:
                assert not os.path.exists(path), "a log file was left behind"
            else:
                with open(path) as f:
                    lines = f.read().splitlines()
                first = 1 if log == "old.log" else 0
                if log == "old.log":
                    assert lines[:1] == ["earlier line"], "the log's earlier content is gone"
                assert lines[first:first + 1] == ['initCanvas "Calculator" 500 700'], \
                    f"the log does not go on with initCanvas: {lines[:2]}"

