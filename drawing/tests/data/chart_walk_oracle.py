"""Reference walk of a four-level chart series, written from the description of the levels and
not from the C++ code: each level's rows sorted by time (bisect searches them), the start each
level serves from, find's choice of level and row, and the walk that never goes back in time.

Input on stdin, one JSON object a line: {"levels": [[[time, value], ...] x4], "finds": [t, ...]}.
Output a line per find: the times of the walk's samples, blank-separated ("-" for none)."""

import bisect
import json
import sys

PERIODS = [0, 600, 7200, 86400]
UNUSED = None


def starts_of(levels):
    starts, prev = [], None
    for i, rows in enumerate(levels):
        if not rows:
            starts.append(UNUSED)
            continue
        d = rows[0][0] + PERIODS[i] // 2
        if i > 0 and prev is not None and d > prev - PERIODS[i]:
            starts.append(UNUSED)
            continue
        starts.append(d)
        prev = d
    return starts


def fall(middles, level, x):
    k = bisect.bisect_right(middles[level], x)
    while level >= 0 and k >= len(middles[level]):
        level -= 1
        if level >= 0:
            k = bisect.bisect_right(middles[level], x)
    return level, k


def walk(levels, t):
    starts = starts_of(levels)
    middles = [[r[0] + PERIODS[i] // 2 for r in rows] for i, rows in enumerate(levels)]
    second = 0 if t < 0 else (0xFFFFFFFF if t >= 0xFFFFFFFF else int(t))
    cur, pos = -1, 0
    chosen = False
    for i in range(4):
        if starts[i] is UNUSED or starts[i] > second:
            continue
        chosen = True
        k = bisect.bisect_right(middles[i], second) - 1
        if k >= 0:
            cur, pos = i, k
        break
    if not chosen:
        for i in (3, 2, 1, 0):
            if starts[i] is not UNUSED and levels[i]:
                cur, pos = i, 0
                break
    out = []
    while cur >= 0:
        x = middles[cur][pos]
        out.append(x)
        # One row newer; past the end of a level, on in the finer ones beyond x.
        nxt, k = fall(middles, cur, x)
        # The nearest finer level in use takes over once it has a value at or before x.
        if nxt >= 0:
            for j in range(nxt - 1, -1, -1):
                if starts[j] is not UNUSED:
                    if middles[j] and middles[j][0] <= x:
                        nxt, k = fall(middles, j, x)
                    break
        cur, pos = nxt, (k if nxt >= 0 else 0)
    return out


for line in sys.stdin:
    if not line.strip():
        continue
    req = json.loads(line)
    levels = [sorted(rows) for rows in req["levels"]]
    for t in req["finds"]:
        w = walk(levels, t)
        print(" ".join(str(x) for x in w) if w else "-")
