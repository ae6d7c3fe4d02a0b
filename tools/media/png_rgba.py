#!/usr/bin/python3
"""Rewrites an 8-bit RGBA PNG with only the chunks a picture needs (IHDR,
IDAT, IEND), optionally Adam7-interlaced.  Keeping nothing else (no time,
no text) makes the output depend on the pixels alone.

Usage: png_rgba.py [--interlace] IN.png OUT.png
"""
import struct
import sys
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"
# Adam7 passes: (x start, y start, x step, y step)
ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
BPP = 4


def chunks(data):
    if data[:8] != SIGNATURE:
        raise SystemExit("not a PNG")
    pos = 8
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        yield kind, data[pos + 8:pos + 8 + length]
        pos += 12 + length


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def unfilter(kind, row, prev):
    out = bytearray(row)
    for i in range(len(out)):
        a = out[i - BPP] if i >= BPP else 0
        b = prev[i]
        c = prev[i - BPP] if i >= BPP else 0
        if kind == 1:
            out[i] = (out[i] + a) & 255
        elif kind == 2:
            out[i] = (out[i] + b) & 255
        elif kind == 3:
            out[i] = (out[i] + (a + b) // 2) & 255
        elif kind == 4:
            out[i] = (out[i] + paeth(a, b, c)) & 255
    return out


def read_rgba(path):
    data = open(path, "rb").read()
    header, idat = None, b""
    for kind, body in chunks(data):
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
    width, height, depth, colour, _, _, interlace = header
    if (depth, colour, interlace) != (8, 6, 0):
        raise SystemExit(f"{path}: expected 8-bit RGBA without interlacing")
    raw = zlib.decompress(idat)
    stride = width * BPP
    rows, prev = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        prev = unfilter(raw[start], raw[start + 1:start + 1 + stride], prev)
        rows.append(bytes(prev))
    return width, height, rows


def filter_row(row, prev):
    """The filter with the smallest sum of absolute differences (the usual heuristic)."""
    best = None
    for kind in range(5):
        out = bytearray(len(row))
        for i in range(len(row)):
            a = row[i - BPP] if i >= BPP else 0
            b = prev[i]
            c = prev[i - BPP] if i >= BPP else 0
            predictor = (0, a, b, (a + b) // 2, paeth(a, b, c))[kind]
            out[i] = (row[i] - predictor) & 255
        cost = sum(v if v < 128 else 256 - v for v in out)
        if best is None or cost < best[0]:
            best = (cost, bytes([kind]) + bytes(out))
    return best[1]


def encode(width, height, rows, interlace):
    raw = bytearray()
    passes = ADAM7 if interlace else [(0, 0, 1, 1)]
    for x0, y0, dx, dy in passes:
        prev = None
        for y in range(y0, height, dy):
            row = b"".join(rows[y][x * BPP:(x + 1) * BPP] for x in range(x0, width, dx))
            if not row:
                continue
            if prev is None:
                prev = bytes(len(row))
            raw += filter_row(row, prev)
            prev = row
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 1 if interlace else 0)
    return SIGNATURE + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")


def main():
    args = sys.argv[1:]
    interlace = "--interlace" in args
    paths = [a for a in args if a != "--interlace"]
    if len(paths) != 2:
        sys.exit("usage: png_rgba.py [--interlace] IN.png OUT.png")
    width, height, rows = read_rgba(paths[0])
    open(paths[1], "wb").write(encode(width, height, rows, interlace))


if __name__ == "__main__":
    main()
