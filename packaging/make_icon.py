#!/usr/bin/env python3
"""Draws the keypad icon as a SIZE x SIZE PNG, the same picture as calculator.svg.

The keypad window (500 by 700, in its own pixel coordinates) sits in a square
from -110 to 610 across and -10 to 710 down, with a dark frame, the 36 buttons
in dark slate and "x^n" flashing red.

Usage: make_icon.py SIZE OUT.png
"""

import pathlib
import struct
import sys
import zlib

VIEW_X, VIEW_Y, VIEW = -110.0, -10.0, 720.0
FRAME = (0x37, 0x47, 0x4F, 255)
WHITE = (255, 255, 255, 255)
RED = (0xE5, 0x39, 0x35, 255)
SAMPLES = 4  # per pixel and axis


def buttons():
    """(left, top, width, height, colour) of every face."""
    faces = []
    for row in range(7):
        for col in range(5):
            left, top = 25 + 100 * col, 25 + 100 * row
            if (col, row) == (3, 2):  # the slot shared by "nPr" and "nCr"
                faces.append((left, 212.5, 50, 25, FRAME))
                faces.append((left, 262.5, 50, 25, FRAME))
            else:
                faces.append((left, top, 50, 50, RED if (col, row) == (4, 1) else FRAME))
    return faces


def inside(px, py, left, top, width, height, radius):
    if not (left <= px <= left + width and top <= py <= top + height):
        return False
    dx = max(left + radius - px, px - (left + width - radius), 0.0)
    dy = max(top + radius - py, py - (top + height - radius), 0.0)
    return dx * dx + dy * dy <= radius * radius


def colour_at(px, py, faces):
    if not inside(px, py, -12, -12, 524, 724, 36):
        return None
    if not inside(px, py, 0, 0, 500, 700, 24):
        return FRAME
    for left, top, width, height, colour in faces:
        if inside(px, py, left, top, width, height, 5 if height == 50 else 4):
            return colour
    return WHITE


def render(size):
    faces = buttons()
    step = VIEW / size
    rows = []
    for y in range(size):
        row = bytearray([0])  # filter type: none
        for x in range(size):
            total = [0, 0, 0, 0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    c = colour_at(VIEW_X + (x + (sx + 0.5) / SAMPLES) * step,
                                  VIEW_Y + (y + (sy + 0.5) / SAMPLES) * step, faces)
                    if c:
                        for i in range(3):
                            total[i] += c[i]
                        total[3] += 255
            covered = total[3] // 255
            if covered:
                row += bytes([total[0] // covered, total[1] // covered, total[2] // covered,
                              total[3] // (SAMPLES * SAMPLES)])
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return b"".join(rows)


def png(size, pixels):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(pixels, 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    size = int(sys.argv[1])
    out = pathlib.Path(sys.argv[2])
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_bytes(png(size, render(size)))


if __name__ == "__main__":
    main()
