"""The keypad table that the build writes from the C++ table (build/keypad.tsv).

Every test and script reads the keys from here, so a change to the table in
app/keypad.cpp reaches all of them with no second edit. Keys are in hit-test
order: a key's position in the list is the button's index, the one the
fuzzer's first byte selects. plain_environment() is the environment of a
run that inherits no display, press, keys or log; run() is one whole run of
a program in it, as every test that starts the program makes it.
"""

import math
import os
import pathlib
import subprocess
from typing import NamedTuple

REPO = pathlib.Path(__file__).resolve().parent.parent
KEY_COUNT = 36


class Key(NamedTuple):
    label: str
    x: float          # centre
    y: float
    width: float
    height: float
    pause: float      # seconds between the flash and closing, as the float widens
    created: int      # 1 for the first button made

    @property
    def box(self):
        """Whole pixels of the face, both ends included:
        (ceil(x - w/2), ceil(y - h/2), floor(x + w/2), floor(y + h/2))."""
        return (math.ceil(self.x - self.width / 2), math.ceil(self.y - self.height / 2),
                math.floor(self.x + self.width / 2), math.floor(self.y + self.height / 2))

    def device_box(self, scale):
        """The device pixels of the face drawn at a scale, both ends included:
        keypad pixel p covers ceil(p * scale) to ceil((p + 1) * scale) - 1."""
        x0, y0, x1, y1 = self.box
        return (math.ceil(x0 * scale), math.ceil(y0 * scale),
                math.ceil((x1 + 1) * scale) - 1, math.ceil((y1 + 1) * scale) - 1)

    @property
    def centre(self):
        """The whole-pixel press at the face's centre."""
        return int(self.x), int(self.y)

    def holds(self, cx, cy):
        """True when the press lies on the face, edges included."""
        return (self.x - self.width / 2 <= cx <= self.x + self.width / 2
                and self.y - self.height / 2 <= cy <= self.y + self.height / 2)


def plain_environment(**extra):
    """This environment without DISPLAY, KEYPAD_CLICK, KEYPAD_KEYS and
    KEYPAD_LOG, so that a run inherits no display, no press, no keys and no
    log of the kit's calls; then the variables of EXTRA."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "KEYPAD_CLICK", "KEYPAD_KEYS", "KEYPAD_LOG")}
    return dict(env, **extra)


class Done(NamedTuple):
    """What a whole run left: its status (negative: killed by that signal),
    standard output and standard error (b"" when not captured), and the
    lines of the kit's log (empty when no log was asked for or written)."""
    status: int
    stdout: bytes
    stderr: bytes
    log: list

    @property
    def outcome(self):
        """(status, standard output, standard error): the run as seen from
        outside, to compare with another run or with what it should be."""
        return self.status, self.stdout, self.stderr


def run(program, args=(), *, click=None, keys=None, log=None, env=None, input=b"", stdin=None,
        stdout=subprocess.PIPE, preexec_fn=None, timeout=20, while_running=None):
    """One whole run of PROGRAM with ARGS, in plain_environment() and:
    CLICK, (x, y) or "x,y", as KEYPAD_CLICK; KEYS as KEYPAD_KEYS; LOG, a
    path, as KEYPAD_LOG, whose lines come back; ENV, further variables.

    Standard input gets INPUT, then its end, unless STDIN is an open file
    to read instead; standard output is a pipe unless STDOUT names what it
    is instead (a descriptor, a file, None for the test's own); standard
    error is a pipe. PREEXEC_FN runs in the new process before the program.
    WHILE_RUNNING(process), when given, is called once the program has
    started, before its input is written: to look at the program while it
    waits. After TIMEOUT seconds the program is killed and
    subprocess.TimeoutExpired raised. Returns a Done."""
    environment = plain_environment()
    if click is not None:
        environment["KEYPAD_CLICK"] = click if isinstance(click, str) else "%d,%d" % tuple(click)
    if keys is not None:
        environment["KEYPAD_KEYS"] = keys
    if log is not None:
        environment["KEYPAD_LOG"] = str(log)
    environment.update(env or {})
    with subprocess.Popen([program, *args], stdin=subprocess.PIPE if stdin is None else stdin, stdout=stdout,
                          stderr=subprocess.PIPE, env=environment, preexec_fn=preexec_fn) as process:
        try:
            if while_running:
                while_running(process)
            out, err = process.communicate(input if stdin is None else None, timeout=timeout)
        except BaseException:
            process.kill()
            process.wait()
            raise
    lines = []
    if log is not None and os.path.exists(log):
        lines = pathlib.Path(log).read_text(encoding="utf-8").splitlines()
    return Done(process.returncode, out or b"", err or b"", lines)


def table_path(path=None):
    """The table file: PATH, else $KEYPAD_TABLE, else build/keypad.tsv."""
    return pathlib.Path(path or os.environ.get("KEYPAD_TABLE") or REPO / "build" / "keypad.tsv")


def load(path=None):
    where = table_path(path)
    try:
        text = where.read_text(encoding="utf-8")
    except OSError as e:
        raise SystemExit(f"cannot read the keypad table {where}: {e.strerror} (build the project first)")
    keys = []
    for number, line in enumerate(text.splitlines(), 1):
        if not line or line.startswith("#"):
            continue
        fields = line.split("\t")
        if len(fields) != 7:
            raise SystemExit(f"{where}:{number}: expected 7 fields, got {len(fields)}")
        label, *numbers, created = fields
        keys.append(Key(label, *map(float, numbers), int(created)))
    if len(keys) != KEY_COUNT:
        raise SystemExit(f"{where}: found {len(keys)} keys, expected {KEY_COUNT}")
    return keys


def creation_order(keys):
    """Indices into keys in the order the buttons are made."""
    return sorted(range(len(keys)), key=lambda i: keys[i].created)


def face_arguments(keys):
    """The keys in the order the buttons are made, as the minimal keypad
    programs of bench/ take them: label, x, y, width and height of each."""
    words = []
    for key in sorted(keys, key=lambda k: k.created):
        words += [key.label, repr(key.x), repr(key.y), repr(key.width), repr(key.height)]
    return words


def by_label(keys, label):
    for key in keys:
        if key.label == label:
            return key
    raise KeyError(label)


def index_at(keys, cx, cy):
    """The index of the key whose face holds the press, or None."""
    for i, key in enumerate(keys):
        if key.holds(cx, cy):
            return i
    return None
