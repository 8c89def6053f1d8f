"""The release's version, date and licence agree wherever they are written:
the build's version, CHANGELOG.md, debian/changelog, the AppStream metainfo's
release list and the manual page's header; LICENSE and the package's
machine-readable copyright file hold the same licence.
"""

import email.utils
import pathlib
import re
import xml.etree.ElementTree as ET

import pytest

ROOT = pathlib.Path(__file__).resolve().parent.parent


def first(pattern, path):
    found = re.search(pattern, (ROOT / path).read_text(encoding="utf-8"), re.MULTILINE)
    assert found, f"{path}: nothing matches {pattern!r}"
    return found.groups()


# The newest release in each file: (version, date or None).
def changelog():
    return first(r"^## (\S+) \((\d{4}-\d\d-\d\d)\)$", "CHANGELOG.md")


def debian_changelog():
    # The first entry: "calculator (VERSION) ...", its lines, " -- NAME  DATE".
    version, stamp = first(r"\Acalculator \(([^)]+)\)[^\n]*\n(?:.*\n)*? -- [^\n]+?  ([^\n]+)$", "debian/changelog")
    return version, email.utils.parsedate_to_datetime(stamp).date().isoformat()


def metainfo():
    release = ET.parse(ROOT / "packaging/org.example.calculator.metainfo.xml").getroot().find("releases/release")
    return release.get("version"), release.get("date")


def manual():
    (version,) = first(r'^\.TH CALCULATOR 1 \S+ "calculator (\S+)"', "packaging/calculator.1")
    return version, None


NEWEST = {"CHANGELOG.md": changelog, "debian/changelog": debian_changelog, "metainfo": metainfo,
          "calculator.1": manual}


@pytest.mark.parametrize("where", NEWEST)
def test_names_the_build_version(where, project_version):
    version, _ = NEWEST[where]()
    assert version == project_version, f"{where} names version {version}, the build {project_version}"


@pytest.mark.parametrize("where", [where for where in NEWEST if where not in ("CHANGELOG.md", "calculator.1")])
def test_dates_the_release_as_the_changelog(where):
    _, day = NEWEST[where]()
    _, date = changelog()
    assert day == date, f"{where} dates the release {day}, CHANGELOG.md {date}"


def licence_text(lines):
    return " ".join(" ".join(lines).split())


LICENCE = (ROOT / "LICENSE").read_text(encoding="utf-8").splitlines()
COPYRIGHT = (ROOT / "debian/copyright").read_text(encoding="utf-8")


def test_copyright_names_the_licence_holder():
    holder = next(line for line in LICENCE if line.startswith("Copyright (c) "))[len("Copyright (c) "):]
    assert f"\nCopyright: {holder}\n" in COPYRIGHT, f"debian/copyright does not name the holder of LICENSE, {holder!r}"


def test_copyright_holds_the_licence_text():
    permission = LICENCE[LICENCE.index(next(line for line in LICENCE if line.startswith("Permission"))):]
    stanza = COPYRIGHT.split("\nLicense: Expat\n")[-1].splitlines()
    body = [line[1:] if line != " ." else "" for line in stanza if line.startswith(" ")]
    assert licence_text(body) == licence_text(permission), "the Expat text in debian/copyright differs from LICENSE"
