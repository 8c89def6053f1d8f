"""The hint for a decimal comma, typed at a terminal.

When standard input is a terminal and a number's read stops at a ',' right
after a digit, the program writes one line on standard error, once a run:
"calculator: a number ends at ','; write decimals with a point (2.5) and
separate numbers with blanks (1 2)", for a prompt that asks for one number
as for one that asks for "a,b".
Standard output stays what it is without a terminal, byte for byte, and
with standard input a pipe or a file nothing is said.

Standard input is a real pty; standard output and standard error are pipes
of their own, so that each is seen apart. The replies are typed before the
program reads them (the terminal holds the lines until then); every wait
is for the program to end, with a deadline.

"""

import dataclasses
import os
import subprocess

import pytest

HINT = b"calculator: a number ends at ','; write decimals with a point (2.5) and separate numbers with blanks (1 2)\n"
DEADLINE = 20  # seconds for a run


@dataclasses.dataclass
class Case:
    name: str
    button: str
    typed: bytes
    hint: bool


CASES = [
    Case("a double read stops at the comma of 2,5", "Add(+)", b"2,5\n3\n", True),
    Case("an int read stops at the comma of 1,2", "Matrix", b"1,2\n", True),
    Case("a comma after an exponent's digit", "Add(+)", b"1e5,5\n", True),
    Case("three numbers typed with commas: one hint", "Vectors", b"5\n1,5 2,5 3,5\n", True),
    Case("a,b typed as the prompt writes it", "Complex No", b"5\n3,4\n", True),
    Case("a comma with no digit before it", "Add(+)", b",5\n", False),
    Case("a comma after the point", "Add(+)", b"2.,5\n3\n", False),
    Case("a comma between numbers after a blank", "Add(+)", b"2 ,5\n", False),
    Case("no comma", "Add(+)", b"2.5\n3\n", False),
]


def environment(click):
    env = dict(os.environ, KEYPAD_CLICK=click)
    env.pop("KEYPAD_LOG", None)
    return env


def run_on_terminal(program, click, typed):
    """Standard input a pty with the replies typed; (status, stdout, stderr)."""
    master, slave = os.openpty()
    try:
        os.write(master, typed)
        proc = subprocess.Popen([program], stdin=slave, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                env=environment(click), start_new_session=True)
        os.close(slave)
        slave = None
        try:
            out, err = proc.communicate(timeout=DEADLINE)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        return proc.returncode, out, err
    finally:
        if slave is not None:
            os.close(slave)
        os.close(master)


def run_from(program, click, typed, how, folder):
    """Standard input a pipe or a file holding the replies."""
    if how == "pipe":
        done = subprocess.run([program], input=typed, capture_output=True, env=environment(click),
                              timeout=DEADLINE)
    else:
        path = folder / "typed"
        path.write_bytes(typed)
        with open(path, "rb") as stdin:
            done = subprocess.run([program], stdin=stdin, capture_output=True, env=environment(click),
                                  timeout=DEADLINE)
    return done.returncode, done.stdout, done.stderr


@pytest.mark.parametrize("case", CASES, ids=[c.name for c in CASES])
def test_hint_on_a_terminal_only(case, calculator_scripted, key, tmp_path):
    program = calculator_scripted
    click = "%d,%d" % key[case.button].centre
    status, out, err = run_on_terminal(program, click, case.typed)
    assert status == 0, f"status {status}, stderr {err!r}"
    assert err == (HINT if case.hint else b""), f"standard error {err!r}"
    for how in ("pipe", "file"):
        plain = run_from(program, click, case.typed, how, tmp_path)
        assert plain == (0, out, b""), f"through a {how}: {plain!r}, on a terminal: {(status, out, err)!r}"
