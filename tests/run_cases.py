#!/usr/bin/env python3
"""Runs a table of whole runs of the scripted calculator.

A table is a text file of cases. Each case is a block of lines:

    case <name>
    click X,Y              the press, handed over as KEYPAD_CLICK
    input <text>           standard input; repeated lines are joined
    output <text>          the exact standard output; repeated lines are joined
    status N               the exit status (0 when left out)

<text> is everything after the keyword and one blank, with the escapes
\\n, \\t, \\\\ and \\xHH (write a leading or trailing blank as \\x20).
Lines starting with '#' are comments. A missing "output" means no output.

Usage: run_cases.py BINARY TABLE...
"""

import os
import subprocess
import sys

KEYS = ("click", "input", "output", "status", "timeout")


def unescape(text):
    return text.encode("latin-1").decode("unicode_escape").encode("latin-1")


def parse(path):
    cases = []
    current = None
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            key, _, value = line.partition(" ")
            where = f"{path}:{number}"
            if key == "case":
                current = {"name": value.strip(), "where": where, "input": b"",
                           "output": b"", "status": 0, "click": None, "timeout": 20}
                cases.append(current)
                continue
            if current is None or key not in KEYS:
                raise SystemExit(f"{where}: unexpected line {line!r}")
            if key == "click":
                current["click"] = value.strip()
            elif key in ("status", "timeout"):
                current[key] = int(value)
            else:
                current[key] += unescape(value)
    for case in cases:
        if case["click"] is None:
            raise SystemExit(f"{case['where']}: case {case['name']!r} has no click")
    return cases


def run(binary, case):
    env = dict(os.environ)
    env.pop("KEYPAD_LOG", None)
    env["KEYPAD_CLICK"] = case["click"]
    try:
        proc = subprocess.run([binary], input=case["input"], stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, env=env, timeout=case["timeout"])
    except subprocess.TimeoutExpired:
        return f"timed out after {case['timeout']} s"
    problems = []
    if proc.stdout != case["output"]:
        problems.append(f"  expected output {case['output']!r}\n  actual output   {proc.stdout!r}")
    if proc.returncode != case["status"]:
        problems.append(f"  expected status {case['status']}, got {proc.returncode}")
    if problems and proc.stderr:
        problems.append(f"  stderr {proc.stderr!r}")
    return "\n".join(problems)


def main():
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    binary = sys.argv[1]
    passed = failed = 0
    for table in sys.argv[2:]:
        for case in parse(table):
            problem = run(binary, case)
            if problem:
                failed += 1
                print(f"FAIL {case['name']} ({case['where']})\n{problem}")
            else:
                passed += 1
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
