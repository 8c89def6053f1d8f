#!/usr/bin/env python3
"""Runs every example of the manual page and compares it with the page.

An example is an .EX/.EE block inside a button's entry: a .TP whose tag line
is ".B <label>" with the label of a keypad button. The block is the console
as the user sees it: what the user types is bold (\\fB...\\fR) at the end of
its line, everything else is the program's output. The check presses the
button's centre on the scripted program, feeds the bold text (each with the
line end the user typed) as standard input, and wants exactly the rest back,
the last line end excepted (most runs end without one). It also wants at
least one example for each of the 36 buttons, and every option that --help
lists in both the SYNOPSIS and the OPTIONS of the page.

The keys come from the keypad table the build writes (tests/keypad.py).

Usage: check_manual.py CALCULATOR-SCRIPTED MANPAGE
"""

import os
import pathlib
import re
import subprocess
import sys

REPO = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(REPO / "tests"))

import keypad  # noqa: E402

ESCAPES = {r"\-": "-", r"\(ha": "^", r"\(ti": "~", r"\e": "\\", r"\&": "", r"\(aq": "'",
           r"\(dq": '"', r"\ ": " ", r"\(em": "\u2014", r"\|": ""}
TOKEN = re.compile(r"\\f[BRIP]|\\\([a-z]{2}|\\.")


def plain(text, where):
    """Roff text to the characters it shows, as (text, bold) pieces."""
    pieces, bold, pos = [], False, 0
    for m in TOKEN.finditer(text):
        pieces.append((text[pos:m.start()], bold))
        token = m.group()
        if token.startswith(r"\f"):
            bold = token == r"\fB"
        elif token in ESCAPES:
            pieces.append((ESCAPES[token], bold))
        else:
            raise SystemExit(f"{where}: escape {token} is not known to this check")
        pos = m.end()
    pieces.append((text[pos:], bold))
    merged = []
    for t, b in pieces:
        if merged and merged[-1][1] == b:
            merged[-1] = (merged[-1][0] + t, b)
        elif t:
            merged.append((t, b))
    return merged


def examples(path):
    """(label, transcript lines, line number) for every example of the page."""
    label, block, found = None, None, []
    lines = pathlib.Path(path).read_text(encoding="utf-8").splitlines()
    for number, line in enumerate(lines, 1):
        where = f"{path}:{number}"
        if block is not None:
            if line == ".EE":
                found.append((label, block, start))
                block = None
            else:
                block.append((line, where))
        elif line == ".TP" and number < len(lines) and lines[number].startswith(".B "):
            tag = lines[number][3:].strip()
            if tag.startswith('"') and tag.endswith('"'):
                tag = tag[1:-1]
            label = "".join(t for t, _ in plain(tag, where))
        elif line in (".TP", ".PP") or line.startswith((".SH", ".SS")):
            label = None
        elif line == ".EX":
            if label is None:
                raise SystemExit(f"{where}: example outside a button's entry")
            block, start = [], where
    return found


def expected(transcript):
    """The standard input and the standard output that a transcript shows."""
    stdin, stdout = [], []
    for line, where in transcript:
        pieces = plain(line, where)
        typed = pieces[-1][0] if pieces and pieces[-1][1] else None
        if any(b for _, b in (pieces[:-1] if typed is not None else pieces)):
            raise SystemExit(f"{where}: typed text must end its line")
        stdout.append("".join(t for t, b in pieces if not b))
        if typed is None:
            stdout.append("\n")
        else:
            stdin.append(typed + "\n")
    return "".join(stdin), "".join(stdout)


def section(lines, name):
    """The lines of the page's section .SH NAME, up to the next .SH."""
    start = lines.index(f".SH {name}") + 1
    end = next((i for i in range(start, len(lines)) if lines[i].startswith(".SH ")), len(lines))
    return lines[start:end]


def missing_options(binary, page):
    """The options that --help lists and the page's SYNOPSIS or OPTIONS do
    not, as lines to print."""
    run = subprocess.run([binary, "--help"], capture_output=True, text=True, timeout=60, check=True)
    listed = re.findall(r"^      (--[a-z-]+)", run.stdout, re.MULTILINE)
    lines = pathlib.Path(page).read_text(encoding="utf-8").splitlines()
    synopsis = " ".join(section(lines, "SYNOPSIS")).replace("\\-", "-")
    entries = {line.split()[1].replace("\\-", "-") for line in section(lines, "OPTIONS")
               if line.startswith((".B ", ".BI "))}
    problems = []
    for option in listed:
        if not re.search(rf"(?<![-\w]){re.escape(option)}(?![-\w])", synopsis):
            problems.append(f"FAIL {option}: listed by --help, not in the SYNOPSIS")
        if option not in entries:
            problems.append(f"FAIL {option}: listed by --help, not in the OPTIONS")
    return problems, len(listed)


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    binary, page = sys.argv[1], sys.argv[2]
    keys = keypad.load()
    labels = [key.label for key in keys]
    shown = set()
    passed = failed = 0
    for label, transcript, where in examples(page):
        if label not in labels:
            raise SystemExit(f"{where}: {label!r} is not a button of the keypad")
        shown.add(label)
        stdin, stdout = expected(transcript)
        x, y = keypad.by_label(keys, label).centre
        env = dict(os.environ, KEYPAD_CLICK=f"{x},{y}")
        env.pop("KEYPAD_LOG", None)
        run = subprocess.run([binary], input=stdin.encode(), capture_output=True, env=env, timeout=60)
        actual = run.stdout.decode("utf-8", "replace")
        if run.returncode == 0 and actual in (stdout, stdout.removesuffix("\n")):
            passed += 1
        else:
            failed += 1
            print(f"FAIL {label} ({where})\n  input    {stdin!r}\n  page     {stdout!r}\n"
                  f"  program  {actual!r} (status {run.returncode})")
    for label in labels:
        if label not in shown:
            failed += 1
            print(f"FAIL {label}: the manual page has no example for it")
    print(f"manual page examples: {passed} passed, {failed} failed")
    problems, options = missing_options(binary, page)
    for line in problems:
        print(line)
    print(f"manual page options: {options} listed by --help, {len(problems)} missing")
    return 1 if failed or problems else 0


if __name__ == "__main__":
    sys.exit(main())
