#!/usr/bin/env python3
# The density picture's reference: a hit-count grid binned into a smaller picture by plain
# histogram arithmetic, as percentages of the scans counted. Reads lines
# "columns rows width height scans" and answers, per request, `height` lines of `width`
# percentages. The grid's cell (row i, column j) counts (i * 7 + j * 13) % 5.
import sys

for line in sys.stdin:
    if not line.strip():
        continue
    cols, rows, width, height, scans = (int(v) for v in line.split())
    sums = [[0] * width for _ in range(height)]
    for i in range(rows):
        for j in range(cols):
            sums[i * height // rows][j * width // cols] += (i * 7 + j * 13) % 5
    scale = 0.0 if scans == 0 else 100.0 / scans
    for row in sums:
        print(" ".join(repr(v * scale) for v in row))
