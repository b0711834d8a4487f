#!/usr/bin/env python3
"""Writes the loader fixtures beside it with the artwork script's writers: small bitmaps whose
pixels the tests know (odd 4-bit width, 8-bit, top-down rows) and an icon and a cursor."""

import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "../../../resources"))
import art  # noqa: E402


def main():
    files = {
        # 5 wide: the last pixel of each row is a high nibble, rows padded to 4 bytes.
        "bitmap/9001.bmp": art.bmp(art.hex_canvas(["01234", "56789", "abcde"]), 4),
        "bitmap/9002.bmp": art.bmp(art.hex_canvas(["0f5", "9a4"]), 8),
        "bitmap/9003.bmp": art.bmp(art.hex_canvas(["01234", "56789", "abcde"]), 4, top_down=True),
        # pink (5) is the transparent key
        "icon/9010.ico": art.icon_file([art.hex_canvas(["5" * 16] + ["5999999999999995"] * 14 + ["5" * 16]),
                                        art.hex_canvas(["8" * 32] * 32)]),
        "cursor/9020.cur": art.icon_file([art.hex_canvas(["0" * 8 + "5" * 8] * 16)], cursor=True, hotspot=(3, 5)),
    }
    art.write_files(here, files)


main()
