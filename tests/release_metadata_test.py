#!/usr/bin/env python3
"""The release's version, date and licence agree wherever they are written:
the build's version, CHANGELOG.md, debian/changelog, the AppStream metainfo's
release list and the manual page's header; LICENSE and the package's
machine-readable copyright file hold the same licence.

Usage: release_metadata_test.py VERSION   (the version the build gives)
"""

import email.utils
import pathlib
import re
import sys
import xml.etree.ElementTree as ET

ROOT = pathlib.Path(__file__).resolve().parent.parent


def first(pattern, path):
    found = re.search(pattern, (ROOT / path).read_text(encoding="utf-8"), re.MULTILINE)
    if not found:
        raise SystemExit(f"FAIL {path}: nothing matches {pattern!r}")
    return found.groups()


def releases():
    """(where, version, date or None) of the newest release in each file."""
    version, date = first(r"^## (\S+) \((\d{4}-\d\d-\d\d)\)$", "CHANGELOG.md")
    yield "CHANGELOG.md", version, date
    # The first entry: "calculator (VERSION) ...", its lines, " -- NAME  DATE".
    version, stamp = first(r"\Acalculator \(([^)]+)\)[^\n]*\n(?:.*\n)*? -- [^\n]+?  ([^\n]+)$", "debian/changelog")
    yield "debian/changelog", version, email.utils.parsedate_to_datetime(stamp).date().isoformat()
    release = ET.parse(ROOT / "packaging/org.example.calculator.metainfo.xml").getroot().find("releases/release")
    yield "metainfo", release.get("version"), release.get("date")
    (version,) = first(r'^\.TH CALCULATOR 1 \S+ "calculator (\S+)"', "packaging/calculator.1")
    yield "calculator.1", version, None


def licence_text(lines):
    return " ".join(" ".join(lines).split())


def main():
    problems = []
    expected = sys.argv[1]
    newest = list(releases())
    date = newest[0][2]
    for where, version, day in newest:
        if version != expected:
            problems.append(f"{where} names version {version}, the build {expected}")
        if day is not None and day != date:
            problems.append(f"{where} dates the release {day}, CHANGELOG.md {date}")

    licence = (ROOT / "LICENSE").read_text(encoding="utf-8").splitlines()
    holder = next(line for line in licence if line.startswith("Copyright (c) "))[len("Copyright (c) "):]
    permission = licence[licence.index(next(line for line in licence if line.startswith("Permission"))):]
    copyright_file = (ROOT / "debian/copyright").read_text(encoding="utf-8")
    if f"\nCopyright: {holder}\n" not in copyright_file:
        problems.append(f"debian/copyright does not name the holder of LICENSE, {holder!r}")
    stanza = copyright_file.split("\nLicense: Expat\n")[-1].splitlines()
    body = [line[1:] if line != " ." else "" for line in stanza if line.startswith(" ")]
    if licence_text(body) != licence_text(permission):
        problems.append("the Expat text in debian/copyright differs from LICENSE")

    for problem in problems:
        print("FAIL " + problem)
    print(f"{len(newest)} release entries and the licence checked, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
