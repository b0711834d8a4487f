#!/usr/bin/env python3
"""Writes the image loader fixtures beside it with the artwork script's writers: bitmaps whose
pixels and colour tables the tests know. Rerun after a change; the output is kept in the tree."""

import os
import struct
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "../../../../platform/resources"))
import art  # noqa: E402


def bmp24(rows):
    """A 24-bit bitmap, which the loaders refuse."""
    data = b""
    for row in reversed(rows):
        line = b"".join(struct.pack("<BBB", b, g, r) for r, g, b in row)
        data += line + b"\0" * (-len(line) % 4)
    info = struct.pack("<IiiHHIIiiII", 40, len(rows[0]), len(rows), 1, 24, 0, len(data), 2835, 2835, 0, 0)
    offset = 14 + len(info)
    return struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset) + info + data


def main():
    no_pink = list(art.PALETTE)
    no_pink[art.P] = (10, 20, 30)
    files = {
        # 5 wide, pink (5) in every row and in the last column (a high nibble).
        "bitmap/9201.bmp": art.bmp(art.hex_canvas(["05235", "15945", "50005"]), 4),
        # the same pixels without any pink entry: index 0 is the transparent one
        "bitmap/9202.bmp": art.bmp(art.hex_canvas(["05235", "15945", "50005"]), 4, palette=no_pink),
        # 8-bit, pink and the light grey of the artwork
        "bitmap/9203.bmp": art.bmp(art.hex_canvas(["53", "35", "9f"]), 8),
        # 4-bit, rows stored top row first
        "bitmap/9204.bmp": art.bmp(art.hex_canvas(["05235", "15945", "50005"]), 4, top_down=True),
        "bitmap/9205.bmp": bmp24([[(255, 0, 0), (0, 255, 0)], [(0, 0, 255), (255, 192, 192)]]),
        # 17 pixels: mask rows of two 16-bit units
        "bitmap/9206.bmp": art.bmp(art.hex_canvas(["5000000000000000" + "5", "0" * 16 + "5"]), 4),
    }
    art.write_files(here, files)


main()
