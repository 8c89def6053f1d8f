"""The accuracy report (--accuracy) by every way in, and on every way out.

--accuracy goes with any way in and in any place on the command line: the
press from the command line, the scripted press, the line menu on a
terminal (where the report reaches the terminal, standard output staying
a pipe). The report comes after the dialog's output, also when the dialog
ends by the end of its input; no dialog, no report. Its standard output is the bytes of the run
without it. The ways out: standard error on /dev/full, or a pipe whose
reader has gone (SIGPIPE, or status 1 with SIGPIPE ignored); the module
missing or writable by others: one line that says so, and the status and
output of the run without the report. (The Matrix key wait on a terminal,
where the report comes before the key is awaited and stays whether a key
or a signal ends the wait: tests/key_wait_test.py.)
"""

import os
import shutil
import signal
import subprocess

import pytest

import keypad
from line_menu_test import PROMPT
from line_menu_test import Terminal as LineTerminal

KEYS = keypad.load()
TIMEOUT = 10.0
COSINE = b"calculator: Cosine of x: printed 0.0175601, true 0.0174524, relative error +6.2e-03"
COSINE_OUTPUT = b"Enter the value of x\nCosine of x\n0.0175601"


def centre(label):
    return "%d,%d" % keypad.by_label(KEYS, label).centre


def run(program, args, stdin, click=None, stderr=subprocess.PIPE, sigpipe=signal.SIG_DFL):
    env = keypad.plain_environment(**({"KEYPAD_CLICK": click} if click else {}))
    return subprocess.run([program, *args], input=stdin, stdout=subprocess.PIPE, stderr=stderr, env=env,
                          timeout=TIMEOUT, preexec_fn=lambda: signal.signal(signal.SIGPIPE, sigpipe))


@pytest.mark.parametrize("args", [["--press", "cos", "--accuracy"], ["--accuracy", "--press=cos"],
                                  ["--accuracy", "--press", "COS", "--accuracy"]],
                         ids=["after the press", "before the press", "twice"])
def test_with_the_press(calculator, args):
    done = run(calculator, args, b"89\n")
    assert (done.returncode, done.stdout) == (0, COSINE_OUTPUT)
    assert done.stderr.startswith(COSINE) and done.stderr.count(b"\n") == 1, done.stderr


def test_with_the_scripted_press(calculator_scripted):
    done = run(calculator_scripted, ["--accuracy"], b"89\n", click=centre("cos"))
    assert (done.returncode, done.stdout) == (0, COSINE_OUTPUT)
    assert done.stderr.startswith(COSINE), done.stderr


def test_with_the_line_menu(calculator):
    t = LineTerminal(calculator, ["--accuracy", "--line"])
    t.read_until(PROMPT)
    t.type(b"cos\n89\n")
    t.read_until(COSINE)
    status, out = t.finish()
    assert (status, out) == (0, COSINE_OUTPUT)
    assert t.screen.index(COSINE) > t.screen.index(PROMPT)


def test_after_the_end_of_input(calculator):
    # The second number's read meets the end: the dialog still ends, and so
    # does its report.
    done = run(calculator, ["--accuracy", "--press", "Add(+)"], b"2.5\n")
    assert (done.returncode, done.stdout) == (0, b"Enter first number\nEnter second number\nSum is2.5")
    assert done.stderr.startswith(b"calculator: Sum: printed 2.5, true 2.5, no error"), done.stderr


def test_no_dialog_no_report(calculator_scripted):
    done = run(calculator_scripted, ["--accuracy"], b"", click="100,100")
    assert (done.returncode, done.stdout, done.stderr) == (0, b"", b"")


def test_report_to_a_full_device(calculator):
    with open("/dev/full", "wb") as full:
        done = run(calculator, ["--accuracy", "--press", "cos"], b"89\n", stderr=full)
    assert (done.returncode, done.stdout) == (1, COSINE_OUTPUT)


@pytest.mark.parametrize("sigpipe, status", [(signal.SIG_DFL, -signal.SIGPIPE), (signal.SIG_IGN, 1)],
                         ids=["SIGPIPE", "SIGPIPE ignored"])
def test_report_to_a_reader_gone(calculator, sigpipe, status):
    reader, writer = os.pipe()
    os.close(reader)
    try:
        done = run(calculator, ["--accuracy", "--press", "cos"], b"89\n", stderr=writer, sigpipe=sigpipe)
    finally:
        os.close(writer)
    assert (done.returncode, done.stdout) == (status, COSINE_OUTPUT)


@pytest.mark.parametrize("setting", ["missing", "writable by others"])
def test_module_not_loaded(calculator, tmp_path, setting):
    # The program copied to a folder of its own, with the module beside it
    # or not; a report it cannot load is one line, and changes nothing else.
    program = tmp_path / "calculator"
    shutil.copy2(calculator, program)
    file = f"accuracy-{os.environ['MODULE_VERSION']}.so"
    if setting == "writable by others":
        (tmp_path / "kits").mkdir()
        module = tmp_path / "kits" / file
        shutil.copy2(os.path.join(os.path.dirname(calculator), "kits", file), module)
        module.chmod(0o666)
    done = run(str(program), ["--accuracy", "--press", "cos"], b"89\n")
    assert (done.returncode, done.stdout) == (0, COSINE_OUTPUT)
    why = (f"its module {file} is not found" if setting == "missing"
           else f"{file} is not loaded: it may be written by any user").encode()
    assert done.stderr.startswith(b"calculator: no accuracy report: ") and why in done.stderr, done.stderr
    assert done.stderr.count(b"\n") == 1
