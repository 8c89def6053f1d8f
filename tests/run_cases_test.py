"""The case-table runner itself (tests/cases_test.py with tests/run_cases.py),
run as CTest runs it on small tables written for each check: a table with no
case fails, a press by label lands on the button, blocks stand for their
text, a failure shows both outputs readably, and mistakes in a table are
reported with their line.
"""

import os
import pathlib
import subprocess
import sys
from typing import NamedTuple

import pytest

import keypad
import run_cases

HERE = pathlib.Path(__file__).resolve().parent

# Stands in for the calculator: writes the press it was given and the
# stack limit it runs under.
ECHO = """#!/bin/sh
printf '%s %s' "$KEYPAD_CLICK" "$(ulimit -s)"
"""


@pytest.fixture
def run_table(tmp_path, calculator_scripted):
    """The runner's exit status and output for a table of this text, run
    with the calculator or with the program of the given text."""
    def run(text, program_text=None, *options):
        table = tmp_path / "table.txt"
        table.write_text(text, encoding="utf-8")
        program = calculator_scripted
        if program_text is not None:
            program = tmp_path / "program"
            program.write_text(program_text)
            program.chmod(0o755)
        env = dict(os.environ, CASE_TABLE=str(table), CALCULATOR_SCRIPTED=str(program))
        proc = subprocess.run([sys.executable, "-m", "pytest", *options, str(HERE / "cases_test.py")],
                              env=env, capture_output=True, text=True, timeout=120)
        return proc.returncode, proc.stdout + proc.stderr
    return run


ADD = """block two Enter first number\\nEnter second number\\n

case add by label
press Add(+)
input 3\\n4\\n
output {two}Sum is%s
"""


def test_a_table_without_cases_fails(run_table):
    status, out = run_table("# only a comment\n\n")
    assert status == 1, out
    assert "the table has no case" in out


def test_press_by_label_and_blocks(run_table):
    status, out = run_table(ADD % "7")
    assert status == 0, out
    assert "1 passed" in out


def test_a_failure_shows_both_outputs_in_table_notation(run_table):
    status, out = run_table(ADD % "8")
    assert status == 1, out
    lines = out.splitlines()
    expected = next(i for i, line in enumerate(lines) if line.strip().startswith("expected {"))
    assert lines[expected].strip() == "expected {two}Sum is8"
    assert lines[expected + 1].strip() == "actual   {two}Sum is7"
    caret = lines[expected + 2]
    assert caret.index("^") == lines[expected].index("8")
    assert "output differs at byte 45 (expected 46 bytes, got 46)" in out


class Mistake(NamedTuple):
    table: str
    message: str


MISTAKES = [
    Mistake("case x\npress No Such Key\n", "table.txt:2: no button is labelled 'No Such Key'"),
    Mistake("case x\nclick 50,50\noutput {nothing}\n", "table.txt:3: no block named {nothing}"),
    Mistake("block b text\n\ncase x\nclick 50,50\n", "table.txt:1: block 'b' is never used"),
    Mistake("block b one\ncase x\nclick 1,1\noutput {b}\nblock b two\n",
            "table.txt:5: block 'b' is already defined at"),
    Mistake("case x\nclick 50,50\noutput a{b\n", "table.txt:3: a brace that starts no block"),
    Mistake("case x\ninput 1\n", "table.txt:1: case 'x' has no press"),
    Mistake("case x\npress Add(+)\nclick 50,50\n", "table.txt:3: case 'x' has its press already"),
]


@pytest.mark.parametrize("mistake", MISTAKES, ids=lambda m: m.message.split(": ", 1)[1])
def test_mistakes_name_their_line(run_table, mistake):
    status, out = run_table(mistake.table)
    assert status != 0, out
    assert mistake.message in out


def test_repeated_block_lines_join(run_table):
    status, out = run_table("block two Enter first number\\n\nblock two Enter second number\\n\n"
                            "case add\npress Add(+)\ninput 1 2\noutput {two}Sum is3\n")
    assert status == 0, out


MENU = {"menu": b"1.one 2.two\n"}


@pytest.mark.parametrize("data", [b"", b" lead and trail ", b"a{b}c\\d", b"\x00\x7f\xff\t\n",
                                  b"1.one 2.two\n1.one 2.two\nrest", b"1.one 2.two"], ids=repr)
def test_table_notation_gives_back_the_bytes(data):
    blocks = run_cases.Blocks()
    blocks.update(MENU)
    folded = run_cases.fold(data, MENU)
    assert run_cases.expand(folded, blocks, "here") == data


def test_table_notation_names_a_block_and_escapes_a_trailing_blank():
    assert run_cases.fold(b"1.one 2.two\nrest ", MENU) == "{menu}rest\\x20"


@pytest.fixture(scope="module")
def every_press(tmp_path_factory, keys):
    """One table that presses every button by its label, with a stack limit,
    run with ECHO; the runner's output lists each case's outcome."""
    folder = tmp_path_factory.mktemp("presses")
    table, program = folder / "table.txt", folder / "program"
    table.write_text("".join(f"case {k.label}\npress {k.label}\nstack 48\noutput {k.centre[0]},{k.centre[1]} 48\n"
                             for k in keys), encoding="utf-8")
    program.write_text(ECHO)
    program.chmod(0o755)
    env = dict(os.environ, CASE_TABLE=str(table), CALCULATOR_SCRIPTED=str(program))
    proc = subprocess.run([sys.executable, "-m", "pytest", "-rA", str(HERE / "cases_test.py")],
                          env=env, capture_output=True, text=True, timeout=120)
    return proc.stdout + proc.stderr


@pytest.mark.parametrize("label", [k.label for k in keypad.load()])
def test_press_lands_on_the_centre_and_stack_sets_the_limit(every_press, label):
    passed = [line for line in every_press.splitlines() if line.startswith("PASSED ")]
    assert any(line.endswith(f"cases_test.py::test_case[{label}]") for line in passed), every_press


def test_a_signal_is_named(run_table):
    status, out = run_table("case c\nclick 1,1\n", "#!/bin/sh\nkill -SEGV $$\n")
    assert status == 1, out
    assert "expected status 0, killed by SIGSEGV" in out
