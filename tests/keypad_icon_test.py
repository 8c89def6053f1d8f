"""The build's keypad_icon program: the PNG icons hold the pixels of the
window's own icon, and a keypad table without exactly one "x^n" key (the red
face of the icon) stops it with a message instead of drawing no red face.

Run with: /usr/bin/python3 -m pytest tests/keypad_icon_test.py
          (KEYPAD_ICON: the program; KEYPAD_TABLE: the build's keypad.tsv)
"""

import dataclasses
import io
import os
import pathlib
import re
import subprocess

import pytest
from PIL import Image

KEYPAD_ICON = os.environ.get("KEYPAD_ICON", "build/tools/keypad_icon")
KEYPAD_TABLE = pathlib.Path(os.environ.get("KEYPAD_TABLE", "build/keypad.tsv"))


def png_pixels(data):
    """(width, height, RGBA bytes) of an 8-bit RGBA PNG without interlacing,
    decoded by Pillow (which checks every chunk's CRC)."""
    with Image.open(io.BytesIO(data)) as image:
        assert image.format == "PNG", image.format
        assert image.mode == "RGBA" and not image.info.get("interlace"), (image.mode, image.info)
        return image.width, image.height, image.tobytes()


def source_pixels(text):
    """(size, RGBA bytes) of the window icon's C++ source."""
    size = int(re.search(r"iconSize = (\d+);", text).group(1))
    numbers = re.search(r"iconPixels\[\] = \{([^}]*)\}", text).group(1)
    return size, bytes(int(n) for n in numbers.replace(",", " ").split())


def draw(*args):
    return subprocess.run([KEYPAD_ICON, *map(str, args)], capture_output=True, timeout=60)


@pytest.mark.parametrize("size", [16, 48, 77])
def test_png_holds_the_pixels_of_the_window_icon(size, tmp_path):
    """The PNG at a size decodes to the pixels the program writes as the
    window's icon at that size: one drawing, two encodings."""
    png, source = tmp_path / "icon.png", tmp_path / "icon.cpp"
    assert draw(KEYPAD_TABLE, "png", size, png).returncode == 0
    assert draw(KEYPAD_TABLE, "source", size, source).returncode == 0
    width, height, rgba = png_pixels(png.read_bytes())
    source_size, source_rgba = source_pixels(source.read_text())
    assert (width, height) == (size, size) == (source_size, source_size)
    assert rgba == source_rgba
    # The red face is there: some opaque pixel of the flash colour.
    flash = bytes([0xe5, 0x39, 0x35, 0xff])
    assert any(rgba[i:i + 4] == flash for i in range(0, len(rgba), 4))


@dataclasses.dataclass
class Table:
    name: str
    rename: dict      # label: new label, applied to the table's rows
    count: int        # keys labelled "x^n" left


@pytest.mark.parametrize("table", [
    Table("x^n-renamed", {"x^n": "x^y"}, 0),
    Table("two-x^n", {"e^x": "x^n"}, 2),
], ids=lambda t: t.name)
@pytest.mark.parametrize("form", ["png", "svg", "source"])
def test_no_single_red_key_stops_the_drawing(table, form, tmp_path):
    """Without exactly one "x^n" key the icon would show no press, or two:
    status 1, one line naming the table and the count, and no file."""
    rows = []
    for line in KEYPAD_TABLE.read_text().splitlines():
        fields = line.split("\t")
        fields[0] = table.rename.get(fields[0], fields[0])
        rows.append("\t".join(fields))
    changed = tmp_path / "keypad.tsv"
    changed.write_text("\n".join(rows) + "\n")
    out = tmp_path / "icon"
    done = draw(changed, form, *([] if form == "svg" else [48]), out)
    assert done.returncode == 1
    assert done.stderr.decode() == f'keypad_icon: {changed}: {table.count} keys labelled "x^n", not one, to draw red\n'
    assert not out.exists()
