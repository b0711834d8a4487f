#!/usr/bin/env python3
"""Outside check of the sampler's chart page against the test server on loopback.

Runs the page on the sample network (two data sources, a day of values each, one raw value not a
number) and reads what it prints: the plot rectangle inside the 800x400 picture, both data
sources in the legend, and for each data source the walk's points, which must equal the rows the
store file holds (a "nan" as "gap"), from the row at or before the shown start to the first at or
after the shown end; once over the whole day, once with --range over two hours. The PNG, PDF, PS
and SVG exports, rasterised by pdftoppm, gs and rsvg-convert, must agree with the PNG within a
tolerance (text is hinted differently by each).

usage: chart_check.py GUISAMPLER TESTPEER_DIR WORKDIR
"""
import bisect
import json
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from samplercheck import TestServer, fail, missing_tools, read_png, run_headless  # noqa: E402

DAY = 1700006400


def stored_rows(peer_dir):
    with open(os.path.join(peer_dir, "data", "sample-network.json")) as f:
        tables = json.load(f)["tables"]
    rows = {}
    for source, time, value in tables["69"]:
        rows.setdefault(source, []).append((time, "gap" if value == "nan" else repr(float(value))))
    return {s: sorted(r) for s, r in rows.items()}


def expected_walk(rows, start, end):
    times = [t for t, _ in rows]
    first = max(0, bisect.bisect_right(times, start) - 1)
    out = []
    for t, v in rows[first:]:
        out.append((t, v))
        if t >= end:
            break
    return out


def run(sampler, port, work, extra):
    env_args = ["--server", "127.0.0.1:%d" % port] + extra
    os.environ.update(ZORV_MODE="plain", ZORV_USER="admin", ZORV_PASSWORD="secret")
    return run_headless(sampler, "chart", ["--png", os.path.join(work, "page.png")] + env_args, timeout=120)


def check_lines(lines, rows, what):
    plot = [tuple(int(v) for v in l.split()[1:]) for l in lines if l.startswith("plot ")]
    if len(plot) != 1 or not (0 <= plot[0][0] < plot[0][2] <= 800 and 0 <= plot[0][1] < plot[0][3] <= 400):
        fail("%s: no plot inside the picture: %r" % (what, plot))
    legend = [re.fullmatch(r"legend (.+) (-?\d+) (-?\d+) (-?\d+) (-?\d+)", l) for l in lines if l.startswith("legend ")]
    titles = [m.group(1) for m in legend if m]
    if titles != ["sample Data Source", "uplink traffic"]:
        fail("%s: legend %r" % (what, titles))
    shown = {l.split()[1]: (float(l.split()[2]), float(l.split()[3])) for l in lines if l.startswith("shown ")}
    if set(shown) != {"time", "value"}:
        fail("%s: shown ranges %r" % (what, shown))
    start, end = shown["time"]
    for source, source_rows in rows.items():
        got = []
        for l in lines:
            parts = l.split()
            if parts[0] == "point" and int(parts[1]) == source:
                got.append((int(float(parts[2])), "gap" if parts[3] == "gap" else repr(float(parts[3]))))
        want = expected_walk(source_rows, start, end)
        if got != want:
            fail("%s: source %d walks %d points, wanted %d; first difference at %r" % (
                what, source, len(got), len(want),
                next((i for i, (a, b) in enumerate(zip(got, want)) if a != b), min(len(got), len(want)))))
    return shown


def compare(png, other, what):
    w1, h1, a = read_png(png)
    w2, h2, b = read_png(other)
    if (w1, h1) != (w2, h2):
        fail("%s is %dx%d, the PNG %dx%d" % (what, w2, h2, w1, h1))
    total = far = 0
    for ra, rb in zip(a, b):
        for pa, pb in zip(ra, rb):
            d = max(abs(x - y) for x, y in zip(pa, pb))
            total += d
            far += d > 96
    mean = total / (w1 * h1)
    if mean > 6 or far > w1 * h1 * 0.02:
        fail("%s differs from the PNG: mean %.2f, %d pixels far off" % (what, mean, far))
    print("%s: mean difference %.2f, %d pixels far off" % (what, mean, far))


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        sys.exit(2)
    sampler, peer_dir, work = sys.argv[1:]
    os.makedirs(work, exist_ok=True)
    rows = stored_rows(peer_dir)
    if sorted(rows) != [1650, 1651] or sum(v == "gap" for r in rows.values() for _, v in r) != 1:
        fail("the sample store lacks its two data sources or its one gap")
    server = TestServer(peer_dir, work)
    try:
        exports = os.path.join(work, "export")
        os.makedirs(exports, exist_ok=True)
        lines = run(sampler, server.port, work, ["--export", exports])
        shown = check_lines(lines, rows, "whole day")
        if shown["time"][0] > DAY or shown["time"][1] < DAY + 86340:
            fail("the automatic range %r does not cover the day" % (shown["time"],))
        lines2 = run(sampler, server.port, work, ["--range", "%d,%d" % (DAY + 3630, DAY + 10770)])
        check_lines(lines2, rows, "two hours")
    finally:
        server.stop()
    # "export <format> <path>": the path is the rest of the line, spaces and all.
    exported = {l.split(" ", 2)[1]: l.split(" ", 2)[2] for l in lines if l.startswith("export ")}
    if sorted(exported) != ["3", "4", "5", "6"]:
        fail("exports %r" % exported)
    print("walks equal the stored rows; legend and plot as expected")
    if missing_tools("pdftoppm", "gs", "rsvg-convert"):
        return
    png = exported["3"]
    subprocess.run(["pdftoppm", "-r", "72", "-png", "-singlefile", exported["4"], os.path.join(work, "pdf")],
                   check=True)
    subprocess.run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=png16m", "-r72",
                    "-dDEVICEWIDTHPOINTS=800", "-dDEVICEHEIGHTPOINTS=400", "-dFIXEDMEDIA",
                    "-dTextAlphaBits=4", "-dGraphicsAlphaBits=4",
                    "-sOutputFile=" + os.path.join(work, "ps.png"), exported["5"]], check=True)
    subprocess.run(["rsvg-convert", "-w", "800", "-h", "400", "-o", os.path.join(work, "svg.png"), exported["6"]], check=True)
    compare(png, os.path.join(work, "pdf.png"), "PDF")
    compare(png, os.path.join(work, "ps.png"), "PostScript")
    compare(png, os.path.join(work, "svg.png"), "SVG")


if __name__ == "__main__":
    main()
