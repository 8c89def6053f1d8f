"""A PNG's pixels, decoded here with zlib and the five PNG row filters, for
the tests that look at what the build draws (the keypad icon) or at what a
browser shows (the web page's screenshots).

Only what those images are is read: 8 bits a channel, RGB or RGBA, no
interlacing. Every chunk's CRC is checked.
"""

import struct
import zlib
from typing import NamedTuple

SIGNATURE = b"\x89PNG\r\n\x1a\n"


class Png(NamedTuple):
    header: tuple     # the IHDR fields: width, height, depth, colour, compression, filter, interlace
    channels: int     # 3 for RGB, 4 for RGBA
    rows: list        # each row's bytes, unfiltered, from the top

    @property
    def width(self):
        return self.header[0]

    @property
    def height(self):
        return self.header[1]

    @property
    def pixels(self):
        """The rows one after the other."""
        return b"".join(self.rows)


def decode(data):
    """The Png that the bytes of a PNG file hold."""
    assert data[:8] == SIGNATURE, "not a PNG"
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        assert zlib.crc32(data[pos + 4:pos + 8 + length]) == struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])[0]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
    assert header is not None, "no IHDR chunk"
    width, height, depth, colour, _, _, interlace = header
    assert depth == 8 and colour in (2, 6) and interlace == 0, f"not an 8-bit RGB or RGBA PNG without interlacing: {header}"
    channels = 3 if colour == 2 else 4
    raw, stride = zlib.decompress(idat), width * channels
    rows, above = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, row = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = row[i - channels] if i >= channels else 0
            b = above[i]
            c = above[i - channels] if i >= channels else 0
            if kind == 1:
                row[i] = (row[i] + a) & 255
            elif kind == 2:
                row[i] = (row[i] + b) & 255
            elif kind == 3:
                row[i] = (row[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(row))
        above = row
    return Png(header, channels, rows)
