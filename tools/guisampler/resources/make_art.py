#!/usr/bin/env python3
"""Writes the sampler's own bitmaps beside it with the artwork script's writers. Ids from 9101 on
(9001-9003 are the platform's loader fixtures). Rerun after a change; the output is kept."""

import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "../../../platform/resources"))
import art  # noqa: E402


def window_page_icon():
    """13 by 7, black, with a pink (transparent) first column."""
    c = art.Canvas(13, 7, fill=art.K)
    c.rect(0, 0, 0, 6, art.P)
    return c


def main():
    files = {"bitmap/9101.bmp": art.bmp(window_page_icon(), 4)}
    art.write_files(here, files)


main()
