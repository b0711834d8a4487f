#!/usr/bin/env python3
"""Reference model of the spectral scan's peak hold and density counts, written from their
definitions rather than from the client's code: the density is recounted from scratch over the
lines inside the window at every check, the peak is the plain maximum over the held scans.

Usage: spectral_model.py SEED. Prints a script of operations and expectations, one a line:
  line T FROM TO N b1..bN   insert a line (the model ignores a time already held)
  drop                      remove the oldest line
  init W FROM TO            rebuild the counts for W columns
  window T1 T2              move the window
  expect LINES K (col row count)*K    the counts (non-zero cells only)
  hold US | padd NOW N b.. | pupdate NOW | pexpect N b..
"""
import math
import random
import sys

NO = 127


def read(v):
    return -100.0 if v < -100 else float(v)


def value_at(line, f):
    frm, to, bins = line
    n = len(bins)
    if n == 0 or not to > frm:
        return None
    w = (to - frm) / n
    if not (frm + w / 2 <= f <= to - w / 2):
        return None
    p = (f - frm - w / 2) * (1 / w)
    base = math.floor(p)
    i = min(max(int(base), 0), n - 1)
    fr = p - base
    a = bins[i]
    if a == NO:
        return None
    if i + 1 >= n:
        return read(a)
    b = bins[i + 1]
    if b == NO:
        return None
    return read(a) + (read(b) - read(a)) * fr


def density(lines, window, grid):
    width, frm, step = grid
    t1, t2 = window
    counts = {}
    counted = 0
    for t in sorted(lines):
        if not (t1 <= t <= t2):
            continue
        counted += 1
        for i in range(width):
            v = value_at(lines[t], frm + i * step)
            if v is None:
                continue
            d = int(v + 100)
            if 0 <= d < 100:
                key = (i, 99 - d)
                counts[key] = counts.get(key, 0) + 1
    return counted, counts


def rand_bins(rng, n):
    out = []
    for _ in range(n):
        r = rng.random()
        if r < 0.1:
            out.append(NO)
        elif r < 0.15:
            out.append(rng.randint(-128, -101))
        elif r < 0.2:
            out.append(rng.randint(0, 126))
        else:
            out.append(rng.randint(-100, -1))
    return out


def main():
    rng = random.Random(int(sys.argv[1]))
    out = []
    frm, to = 2400e6, 2500e6
    lines = {}
    width = rng.choice([7, 30, 64])
    grid = (width, frm, (to - frm) / width)
    window = (0.0, 0.0)
    out.append("init %d %r %r" % (width, frm, to))
    t = 1000.0
    for _ in range(60):
        op = rng.random()
        if op < 0.5:
            t += rng.choice([0.25, 0.5, 1.0])
            # Now and then a time that goes back, or one already held.
            tt = t if rng.random() > 0.1 else t - rng.choice([0.125, 0.25, 1.0])
            n = rng.choice([20, 25, 30])
            bins = rand_bins(rng, n)
            out.append("line %r %r %r %d %s" % (tt, frm, to, n, " ".join(map(str, bins))))
            if tt not in lines:
                lines[tt] = (frm, to, bins)
        elif op < 0.6 and lines:
            out.append("drop")
            del lines[min(lines)]
        else:
            span = (min(lines), max(lines)) if lines else None
            a = t + rng.uniform(-12, 2)
            b = a + rng.uniform(-2, 8)
            out.append("window %r %r" % (a, b))
            if span:
                a = max(a, span[0])
                b = min(b, span[1])
            window = (a, b)
        counted, counts = density(lines, window, grid)
        cells = sorted(counts.items())
        out.append("expect %d %d %s" % (counted, len(cells),
                                        " ".join("%d %d %d" % (c, r, n) for (c, r), n in cells)))

    hold = rng.choice([500000, 2000000])
    out.append("hold %d" % hold)
    held = []
    now = 0
    for _ in range(40):
        now += rng.choice([100000, 300000, 700000])
        if rng.random() < 0.8:
            n = 16 if rng.random() < 0.85 else 12
            bins = rand_bins(rng, n)
            if held and len(held[-1][1]) != n:
                held = []
            held.append((now, bins))
            out.append("padd %d %d %s" % (now, n, " ".join(map(str, bins))))
        out.append("pupdate %d" % now)
        held = [(u, b) for (u, b) in held if not (now >= hold and u <= now - hold)]
        if held:
            n = len(held[-1][1])
            peak = [max([-128] + [b[i] for (_, b) in held if b[i] != NO]) for i in range(n)]
        else:
            peak = []
        out.append("pexpect %d %s" % (len(peak), " ".join(map(str, peak))))
    print("\n".join(out))


if __name__ == "__main__":
    main()
