#!/usr/bin/env python3
"""Outside check of the sampler's pies page against the test server on loopback.

The sample network's configuration has two chart colours, so the pie keeps two slices: "alpha"
and "beta" in the two configured colours and the rest of the six sums in a grey "other". The
printed sweeps must be the shares of the sums; the slice edges and colours are measured in the
page's PNG by walking round the disc.

usage: pies_check.py GUISAMPLER TESTPEER_DIR WORKDIR
"""
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from samplercheck import TestServer, fail, read_png, run_headless  # noqa: E402

SUMS = {"alpha": 3.0e9, "beta": 2.5e9, "gamma": 2.0e9, "delta": 1.5e9, "epsilon": 1.0e9, "zeta": 0.5e9}


def configured_colours(peer_dir):
    with open(os.path.join(peer_dir, "data", "sample-network.json")) as f:
        text = f.read()
    start = text.index('"chartLineColors"')
    values = json.loads(text[text.index("[", start):text.index("]", start) + 1])
    # Server colours hold red in the lowest byte.
    return {"%02x%02x%02x" % (v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF) for v in values}


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        sys.exit(2)
    sampler, peer_dir, work = sys.argv[1:]
    os.makedirs(work, exist_ok=True)
    colours = configured_colours(peer_dir)
    if len(colours) != 2:
        fail("the sample configuration has %d chart colours, not two" % len(colours))
    server = TestServer(peer_dir, work)
    try:
        png = os.path.join(work, "pies.png")
        os.environ.update(ZORV_USER="admin", ZORV_PASSWORD="secret")
        lines = run_headless(sampler, "pies", ["--png", png, "--server", "127.0.0.1:%d" % server.port])
    finally:
        server.stop()
    discs = [l.split()[1:] for l in lines if l.startswith("disc ")]
    if len(discs) != 1:
        fail("disc lines %r" % discs)
    cx, cy, r = (float(v) for v in discs[0])
    slices = {}
    for l in lines:
        if l.startswith("slice "):
            _, key, start, sweep, colour = l.split()
            slices[key] = (float(start), float(sweep), colour)
    if sorted(slices) != ["alpha", "beta", "other"]:
        fail("slices %r" % sorted(slices))
    if {slices["alpha"][2], slices["beta"][2]} != colours:
        fail("alpha and beta are %s and %s, the configuration's colours %r" % (
            slices["alpha"][2], slices["beta"][2], colours))
    if slices["other"][2] != "808080":
        fail("other is %s, not grey" % slices["other"][2])
    total = sum(SUMS.values())
    wanted = {"alpha": SUMS["alpha"], "beta": SUMS["beta"], "other": total - SUMS["alpha"] - SUMS["beta"]}
    for key, value in wanted.items():
        if abs(slices[key][1] - value / total * 360) > 0.1:
            fail("%s sweeps %.1f degrees, its share is %.2f" % (key, slices[key][1], value / total * 360))
    width, height, rows = read_png(png)

    def pixel(deg, fraction):
        a = math.radians(deg)
        x, y = int(round(cx + r * fraction * math.cos(a))), int(round(cy + r * fraction * math.sin(a)))
        return "%02x%02x%02x" % rows[y][x]

    # Each slice's middle, half-way out, has its colour.
    for key, (start, sweep, colour) in slices.items():
        got = pixel(start + sweep / 2, 0.5)
        if got != colour:
            fail("the middle of %s is %s in the PNG, not %s" % (key, got, colour))
    # Edges measured round the disc at 0.85 of the radius: one near each slice's start.
    pure = {c for _, _, c in slices.values()}
    edges, last = [], None
    for i in range(7200):
        deg = (i % 3600) / 10
        c = pixel(deg, 0.85)
        if c not in pure or c == last:
            continue
        if last is not None and i >= 3600:
            edges.append(deg)
        last = c
    if len(edges) != 3:
        fail("%d slice edges in the PNG: %r" % (len(edges), edges))
    for key, (start, _, _) in slices.items():
        if not any(min(abs(e - start), 360 - abs(e - start)) < 2.5 for e in edges):
            fail("no edge near the start of %s (%.1f) in the PNG: %r" % (key, start, edges))
    print("alpha and beta in the configured colours, other grey; edges at %r" % edges)


if __name__ == "__main__":
    main()
