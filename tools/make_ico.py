#!/usr/bin/env python3
"""Packs PNG images into one Windows icon file (.ico), each image stored as PNG.

The Windows program's icon resource is made from the same PNGs as the other icons, so there is
no second drawing to keep in step.

Usage: make_ico.py OUT.ico IMAGE.png...
"""

import pathlib
import struct
import sys

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def png_size(data: bytes) -> tuple[int, int]:
    if not data.startswith(PNG_SIGNATURE) or data[12:16] != b"IHDR":
        raise ValueError("not a PNG image")
    return struct.unpack(">II", data[16:24])


def ico(images: list[bytes]) -> bytes:
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries, blobs = b"", b""
    for data in sorted(images, key=png_size):
        width, height = png_size(data)
        if width > 256 or height > 256:
            raise ValueError("an icon image is at most 256 pixels wide")
        # 256 is written as 0.
        entries += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(data),
                               offset + len(blobs))
        blobs += data
    return header + entries + blobs


def main(argv: list[str]) -> int:
    if len(argv) < 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    images = [pathlib.Path(name).read_bytes() for name in argv[2:]]
    pathlib.Path(argv[1]).write_bytes(ico(images))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
