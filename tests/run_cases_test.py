#!/usr/bin/env python3
"""Checks the case-table runner itself on small tables written for each
check: a table with no case fails, a press by label lands on the button,
blocks stand for their text, a failure shows both outputs readably, and
mistakes in a table are reported with their line.

Usage: run_cases_test.py BINARY
"""

import os
import pathlib
import subprocess
import sys
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import keypad  # noqa: E402
import run_cases  # noqa: E402

BINARY = None

# Stands in for the calculator: writes the press it was given and the
# stack limit it runs under.
ECHO = """#!/bin/sh
printf '%s %s' "$KEYPAD_CLICK" "$(ulimit -s)"
"""


def run_table(text, binary=None):
    """The runner's exit status and output for a table of this text, run
    with the calculator or with the program of the given text."""
    with tempfile.TemporaryDirectory() as tmp:
        table = pathlib.Path(tmp, "table.txt")
        table.write_text(text, encoding="utf-8")
        program = BINARY
        if binary is not None:
            program = pathlib.Path(tmp, "program")
            program.write_text(binary)
            program.chmod(0o755)
        proc = subprocess.run([sys.executable, str(HERE / "run_cases.py"), str(program), str(table)],
                              capture_output=True, text=True, timeout=120)
    return proc.returncode, proc.stdout + proc.stderr


ADD = """block two Enter first number\\nEnter second number\\n

case add by label
press Add(+)
input 3\\n4\\n
output {two}Sum is%s
"""


class Runner(unittest.TestCase):
    def test_a_table_without_cases_fails(self):
        status, out = run_table("# only a comment\n\n")
        self.assertEqual(status, 1, out)
        self.assertIn("the table has no case", out)

    def test_press_by_label_and_blocks(self):
        status, out = run_table(ADD % "7")
        self.assertEqual(status, 0, out)
        self.assertIn("1 passed, 0 failed", out)

    def test_a_failure_shows_both_outputs_in_table_notation(self):
        status, out = run_table(ADD % "8")
        self.assertEqual(status, 1, out)
        lines = out.splitlines()
        expected = next(i for i, line in enumerate(lines) if line.strip().startswith("expected {"))
        self.assertEqual(lines[expected].strip(), "expected {two}Sum is8")
        self.assertEqual(lines[expected + 1].strip(), "actual   {two}Sum is7")
        caret = lines[expected + 2]
        self.assertEqual(caret.index("^"), lines[expected].index("8"))
        self.assertIn("output differs at byte 45 (expected 46 bytes, got 46)", out)

    def test_mistakes_name_their_line(self):
        cases = [
            ("case x\npress No Such Key\n", "table.txt:2: no button is labelled 'No Such Key'"),
            ("case x\nclick 50,50\noutput {nothing}\n", "table.txt:3: no block named {nothing}"),
            ("block b text\n\ncase x\nclick 50,50\n", "table.txt:1: block 'b' is never used"),
            ("block b one\ncase x\nclick 1,1\noutput {b}\nblock b two\n",
             "table.txt:5: block 'b' is already defined at"),
            ("case x\nclick 50,50\noutput a{b\n", "table.txt:3: a brace that starts no block"),
            ("case x\ninput 1\n", "table.txt:1: case 'x' has no press"),
            ("case x\npress Add(+)\nclick 50,50\n", "table.txt:3: case 'x' has its press already"),
        ]
        for text, message in cases:
            with self.subTest(text=text):
                status, out = run_table(text)
                self.assertNotEqual(status, 0, out)
                self.assertIn(message, out)

    def test_repeated_block_lines_join(self):
        status, out = run_table("block two Enter first number\\n\nblock two Enter second number\\n\n"
                                "case add\npress Add(+)\ninput 1 2\noutput {two}Sum is3\n")
        self.assertEqual(status, 0, out)

    def test_table_notation_gives_back_the_bytes(self):
        blocks = {"menu": b"1.one 2.two\n"}
        for data in (b"", b" lead and trail ", b"a{b}c\\d", b"\x00\x7f\xff\t\n",
                     b"1.one 2.two\n1.one 2.two\nrest", b"1.one 2.two"):
            with self.subTest(data=data):
                folded = run_cases.fold(data, blocks)
                self.assertEqual(run_cases.expand(folded, run_cases_blocks(blocks), "here"), data)
        self.assertEqual(run_cases.fold(b"1.one 2.two\nrest ", blocks), "{menu}rest\\x20")

    def test_press_lands_on_the_centre_and_stack_sets_the_limit(self):
        keys = keypad.load()
        for key in keys:
            x, y = key.centre
            with self.subTest(label=key.label):
                status, out = run_table(f"case c\npress {key.label}\nstack 48\noutput {x},{y} 48\n", ECHO)
                self.assertEqual(status, 0, out)

    def test_a_signal_is_named(self):
        status, out = run_table("case c\nclick 1,1\n", "#!/bin/sh\nkill -SEGV $$\n")
        self.assertEqual(status, 1, out)
        self.assertIn("expected status 0, killed by SIGSEGV", out)


def run_cases_blocks(blocks):
    b = run_cases.Blocks()
    b.update(blocks)
    return b


if __name__ == "__main__":
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    BINARY = os.path.abspath(sys.argv.pop())
    unittest.main(verbosity=2)
