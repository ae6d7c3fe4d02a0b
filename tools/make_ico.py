#!/usr/bin/env python3
"""Makes the Windows program's icon file (.ico) from the PNG images the other icons come from.

Each size is stored as a 32-bit bitmap with its alpha channel, the form every Windows release
(and Wine) draws; sizes the images do not have are scaled down from the next larger one by
averaging, so there is no second drawing to keep in step.

Usage: make_ico.py OUT.ico SIZE[,SIZE...] IMAGE.png...   (8-bit RGBA PNGs, not interlaced)
"""

import pathlib
import struct
import sys
import zlib

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def read_png(data: bytes):
    """The image's width, height and rows of RGBA bytes."""
    if not data.startswith(PNG_SIGNATURE):
        raise ValueError("not a PNG image")
    position, idat, header = 8, b"", None
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        position += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour != 6 or interlace:
        raise ValueError("only 8-bit RGBA PNGs without interlacing are read")
    raw, stride, rows, previous = zlib.decompress(idat), width * 4, [], bytearray(width * 4)
    for y in range(height):
        start = y * (stride + 1)
        kind, row = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for x in range(stride):
            left = row[x - 4] if x >= 4 else 0
            up = previous[x]
            corner = previous[x - 4] if x >= 4 else 0
            if kind == 1:
                row[x] = (row[x] + left) & 0xFF
            elif kind == 2:
                row[x] = (row[x] + up) & 0xFF
            elif kind == 3:
                row[x] = (row[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                row[x] = (row[x] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 0xFF
        rows.append(bytes(row))
        previous = row
    return width, height, rows


def scaled(image, size):
    """The image averaged down to size x size (premultiplied, so clear pixels add no colour)."""
    width, height, rows = image
    if width == size:
        return rows
    out = []
    for y in range(size):
        row = bytearray()
        y0, y1 = y * height // size, (y + 1) * height // size
        for x in range(size):
            x0, x1 = x * width // size, (x + 1) * width // size
            r = g = b = a = n = 0
            for sy in range(y0, y1):
                source = rows[sy]
                for sx in range(x0, x1):
                    pr, pg, pb, pa = source[sx * 4:sx * 4 + 4]
                    r, g, b, a, n = r + pr * pa, g + pg * pa, b + pb * pa, a + pa, n + 1
            row += bytes((r // a, g // a, b // a, a // n) if a else (0, 0, 0, 0))
        out.append(bytes(row))
    return out


def bitmap_entry(rows, size):
    """An icon image: the header, the colour rows bottom-up as BGRA, then an empty AND mask."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes(v for i in range(size) for v in (row[i * 4 + 2], row[i * 4 + 1],
                                                             row[i * 4], row[i * 4 + 3]))
                      for row in reversed(rows))
    mask = b"\0" * (((size + 31) // 32) * 4 * size)
    return header + pixels + mask


def ico(entries):
    header = struct.pack("<HHH", 0, 1, len(entries))
    offset = len(header) + 16 * len(entries)
    directory, blobs = b"", b""
    for size, blob in entries:
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(blob),
                                 offset + len(blobs))
        blobs += blob
    return header + directory + blobs


def main(argv):
    if len(argv) < 4:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    sizes = sorted(int(s) for s in argv[2].split(","))
    images = sorted((read_png(pathlib.Path(name).read_bytes()) for name in argv[3:]),
                    key=lambda image: image[0])
    entries = []
    for size in sizes:
        source = next((image for image in images if image[0] >= size), None)
        if source is None:
            raise ValueError(f"no image of at least {size} pixels")
        entries.append((size, bitmap_entry(scaled(source, size), size)))
    pathlib.Path(argv[1]).write_bytes(ico(entries))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
