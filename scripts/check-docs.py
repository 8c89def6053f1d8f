#!/usr/bin/env python3
"""Checks that what the READMEs point at is there: every relative link (a
file, a folder, a heading of a Markdown file) and every path written in
backticks that names something in the tree.

usage: scripts/check-docs.py [--root DIR] [FILE...]

FILE: Markdown files, relative to the root; by default the README, the
READMEs of tests/ and bench/ and those of platform/ and its folders. The
root is the top of the tree this script is in, unless --root names another.

A path in backticks, alone or as a word of a command (`bash
scripts/bootstrap.sh test`), is checked when it has a '/' and its first part
names something at the top of the tree or beside the file
(`app/keypad.cpp`, `fltk/` in platform/README.md). Left alone: absolute paths and words of
other places (`/usr/bin/python3`, `share/man/...`), what a build makes
(`build/...`, `obj-*/`, `debian/calculator/`), and paths with a part in
capitals that stands for any name (`platform/NAME/kit.cpp`). A '*' must
match something; `{a,b}` stands for each of a and b. Fenced code blocks are
commands, not references, and are not read.

Prints one line per fault, "FILE:LINE: what", on standard error; the status
is 0 when there is none, 1 when there is one, 2 for a bad command line.
"""

import argparse
import glob
import os
import pathlib
import re
import sys

DEFAULT_FILES = ["README.md", "tests/README.md", "bench/README.md", "platform/README.md", "platform/*/README.md"]

# What the builds make inside the tree: named in the READMEs, not in it.
MADE_BY_BUILDS = re.compile(r"^(build[^/]*|obj-[^/]*)/|^debian/calculator/")
PLACEHOLDER = re.compile(r"^[A-Z][A-Z0-9_]*$")
LINK = re.compile(r"!?\[(?:[^\]\\]|\\.)*\]\(([^)\s]+)\)")
CODE_SPAN = re.compile(r"(`+)([^`]+?)\1")
FENCE = re.compile(r"^\s*(```|~~~)")


def slug(heading):
    """A heading's anchor as GitHub makes it: lower case, its punctuation
    dropped, each blank a '-'."""
    text = re.sub(r"[^\w\- ]", "", heading.strip().lower())
    return text.replace(" ", "-")


def prose_lines(text):
    """(number, line) for every line outside fenced code blocks."""
    fenced = False
    for number, line in enumerate(text.splitlines(), 1):
        if FENCE.match(line):
            fenced = not fenced
            continue
        if not fenced:
            yield number, line


def anchors(path):
    found = set()
    seen = {}
    for _, line in prose_lines(path.read_text()):
        m = re.match(r"^#{1,6}\s+(.*?)\s*#*\s*$", line)
        if not m:
            continue
        base = slug(m.group(1))
        count = seen.get(base, 0)
        seen[base] = count + 1
        found.add(base if count == 0 else f"{base}-{count}")
    return found


def expand_braces(path):
    m = re.search(r"\{([^{}]*)\}", path)
    if not m:
        return [path]
    out = []
    for choice in m.group(1).split(","):
        out += expand_braces(path[:m.start()] + choice + path[m.end():])
    return out


def exists(path):
    if any(c in path for c in "*?["):
        return bool(glob.glob(path))
    return os.path.exists(path)


def check_link(root, file, target):
    """The fault of one link, or None."""
    if re.match(r"^[a-z][a-z0-9+.-]*:", target):
        return None   # http:, https:, mailto:
    path, _, fragment = target.partition("#")
    where = (file.parent / path) if path else file
    if not where.exists():
        return f"link to {target}: no {os.path.relpath(where, root)}"
    if fragment and where.suffix == ".md" and fragment not in anchors(where):
        return f"link to {target}: no heading '#{fragment}' in {os.path.relpath(where, root)}"
    return None


def check_span(root, file, span):
    """The fault of a span in backticks, a path or a command whose words
    may be paths, or None."""
    for word in span.split():
        fault = check_path(root, file, word)
        if fault:
            return fault
    return None


def check_path(root, file, written):
    """The fault of one path, or None when it is found or is not a path of
    this tree."""
    if "/" not in written or written.startswith(("/", "~", "-", "$")):
        return None
    if MADE_BY_BUILDS.search(written):
        return None
    for path in expand_braces(written):
        parts = [p for p in path.split("/") if p]
        if not parts or any(PLACEHOLDER.match(p) for p in parts):
            continue
        bases = [b for b in (file.parent, root) if exists(str(b / parts[0]))]
        if not bases:
            continue   # no part of this tree: another machine's path, a MIME type
        if not any(exists(str(b / path)) for b in bases):
            return f"path `{written}`: no {path}"
    return None


def prose(text):
    """The text with every line of a fenced code block emptied, so that
    the lines keep their numbers."""
    lines = text.splitlines()
    kept = dict(prose_lines(text))
    return "\n".join(kept.get(n, "") for n in range(1, len(lines) + 1))


def check_file(root, file):
    faults = []
    name = os.path.relpath(file, root)
    text = prose(file.read_text())
    line_of = lambda at: text.count("\n", 0, at) + 1
    # Code spans may run over a line end; links are read outside them.
    spans = list(CODE_SPAN.finditer(text))
    outside = CODE_SPAN.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)
    for m in LINK.finditer(outside):
        fault = check_link(root, file, m.group(1))
        if fault:
            faults.append(f"{name}:{line_of(m.start())}: {fault}")
    for m in spans:
        fault = check_span(root, file, m.group(2))
        if fault:
            faults.append(f"{name}:{line_of(m.start())}: {fault}")
    return faults


def main():
    parser = argparse.ArgumentParser(description="Checks the READMEs' links and paths.")
    parser.add_argument("--root", default=pathlib.Path(__file__).resolve().parent.parent, type=pathlib.Path)
    parser.add_argument("files", nargs="*")
    args = parser.parse_args()
    root = args.root.resolve()
    files = []
    for pattern in args.files or DEFAULT_FILES:
        matched = sorted(glob.glob(str(root / pattern)))
        if not matched and args.files:
            parser.error(f"no file {pattern} under {root}")
        files += [pathlib.Path(m) for m in matched]
    faults = []
    for file in files:
        faults += check_file(root, file)
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        return 1
    print(f"docs: every link and path in {len(files)} files is there")
    return 0


if __name__ == "__main__":
    sys.exit(main())
