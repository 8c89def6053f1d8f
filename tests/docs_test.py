"""The READMEs point only at what is there: scripts/check-docs.py on the
tree, and on a small tree of its own that holds each kind of fault beside
what must pass."""

import pathlib
import subprocess
import sys

REPO = pathlib.Path(__file__).resolve().parent.parent

CHECK = REPO / "scripts" / "check-docs.py"


def check(*args):
    return subprocess.run([sys.executable, str(CHECK), *args], capture_output=True, text=True)


def test_every_link_and_path_in_the_readmes_is_there():
    r = check()
    assert r.returncode == 0, r.stderr
    assert r.stderr == ""


GOOD = """\
# Top

## How the code fits together

### The road of one press: "x^n" at (450, 150)

[here](#top), [there](sub/notes.md#a-heading), [the folder](sub/),
[a page](https://example.org/missing), <https://example.org/other>,
![a picture](sub/picture.png).

`sub/notes.md`, `sub/*.md`, `sub/{notes.md,picture.png}`, `bash sub/run.sh
--now`, `build/calculator`, `obj-*/`, `debian/calculator/`, `sub/NAME/kit.cpp`,
`/usr/bin/python3`, `share/man/man1/calculator.1.gz`, `application/octet-stream`,
`a/b` beside `[not a link](nowhere.md)` in code.

```sh
sub/missing.sh          # commands in a fenced block are not read
```

[a road](#the-road-of-one-press-xn-at-450-150)
"""

BAD = """\
# Faults

[gone](sub/gone.md)
[no heading](sub/notes.md#no-such-heading)
`sub/gone.cpp` and, over a line end, `bash
sub/gone.sh`
`sub/*.txt` `sub/{notes.md,gone.h}`
"""


def make_tree(tmp_path):
    sub = tmp_path / "sub"
    sub.mkdir()
    (sub / "notes.md").write_text("# Notes\n\n## A heading\n")
    (sub / "picture.png").write_bytes(b"")
    (sub / "run.sh").write_text("")
    (tmp_path / "debian").mkdir()
    return tmp_path


def test_what_is_there_passes(tmp_path):
    root = make_tree(tmp_path)
    (root / "GOOD.md").write_text(GOOD)
    r = check("--root", str(root), "GOOD.md")
    assert (r.returncode, r.stderr) == (0, "")


def test_each_fault_is_named_with_its_line(tmp_path):
    root = make_tree(tmp_path)
    (root / "BAD.md").write_text(BAD)
    r = check("--root", str(root), "BAD.md")
    assert r.returncode == 1
    assert r.stderr.splitlines() == [
        "BAD.md:3: link to sub/gone.md: no sub/gone.md",
        "BAD.md:4: link to sub/notes.md#no-such-heading: no heading '#no-such-heading' in sub/notes.md",
        "BAD.md:5: path `sub/gone.cpp`: no sub/gone.cpp",
        "BAD.md:5: path `sub/gone.sh`: no sub/gone.sh",
        "BAD.md:7: path `sub/*.txt`: no sub/*.txt",
        "BAD.md:7: path `sub/{notes.md,gone.h}`: no sub/gone.h",
    ]


def test_a_file_not_there_is_a_usage_error(tmp_path):
    r = check("--root", str(tmp_path), "MISSING.md")
    assert r.returncode == 2
    assert "no file MISSING.md" in r.stderr
