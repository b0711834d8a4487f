#!/usr/bin/env python3
"""Outside check of the sampler's settings page on the headless display, reading only the lines it
prints.

Untouched, the form applies and stores the test record as loaded, with the rows of the "General"
page laid out in one right-aligned label column (the optional "Timeout" inside the open
"Advanced" group indented by the group's margin). "--click Advanced" closes the group: the form must
still apply, and store the optional "Timeout" as absent (closing the group removes it). "--click 'Use proxy' --type Proxy=10.0.0.300" must end
with "apply 0" and an error naming "Proxy"; a valid proxy is stored. "--click static" shows the
"Gateway" case, whose typed address is stored with kind 1.

usage: settings_check.py GUISAMPLER WORKDIR
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from samplercheck import fail, run_headless  # noqa: E402


def run(sampler, work, name, clicks=(), typed=()):
    args = ["--png", os.path.join(work, name + ".png")]
    for c in clicks:
        args += ["--click", c]
    for t in typed:
        args += ["--type", t]
    return run_headless(sampler, "settings", args)


def expect(lines, wanted, what):
    for w in wanted:
        if w not in lines:
            fail("%s: no %r in %r" % (what, w, lines))


def rects(lines):
    """{(row, member): (left, top, right, bottom)} of the printed rectangles."""
    out = {}
    for line in lines:
        if line.startswith("rect "):
            words = line.split()
            row = " ".join(words[1:-5])
            out[(row, words[-5])] = tuple(map(int, words[-4:]))
    return out


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    sampler, work = sys.argv[1:]
    os.makedirs(work, exist_ok=True)

    lines = run(sampler, work, "untouched")
    expect(lines, ["apply 1", "stored Name r1", "stored Port 8291", "stored Use proxy 0", "stored Kind 0",
                   "stored Gateway 10.0.0.1", "stored Timeout 30", "stored Servers 10.0.0.1"], "untouched")
    r = rects(lines)
    labels = {row: rect for (row, member), rect in r.items() if member == "label"}
    for row in ("Name", "Port", "Proxy", "Kind", "Timeout"):
        if row not in labels:
            fail("no label rectangle of %r in %r" % (row, lines))
    rights = {labels[row][2] for row in ("Name", "Port", "Proxy", "Kind")}
    if len(rights) != 1:
        fail("the labels are not lined up on one right edge: %r" % labels)
    # The group's rows are indented by its inner pane's margin of 3 and share the label column.
    if labels["Timeout"][2] != min(rights) + 3:
        fail("the group's label column is not the page's: %r" % labels)
    if ("Servers", "widget") in r:
        fail("the hidden page's rows were printed: %r" % lines)
    if ("Gateway", "widget") in r:
        fail("the hidden case's row was printed: %r" % lines)
    tops = [r[(row, "widget")][1] for row in ("Name", "Port", "Use proxy", "Proxy", "Kind", "Advanced")]
    if tops != sorted(tops) or len(set(tops)) != len(tops):
        fail("the rows are not one under the other: %r" % tops)
    print("untouched: stored as loaded, labels lined up at x=%d" % min(rights))

    lines = run(sampler, work, "closed", clicks=["Advanced"])
    expect(lines, ["apply 1", "stored Timeout absent"], "closed group")
    print("closed group: apply 1, stored Timeout absent")

    lines = run(sampler, work, "bad-proxy", clicks=["Use proxy"], typed=["Proxy=10.0.0.300"])
    failed = [line for line in lines if line.startswith("apply ")]
    if len(failed) != 1 or not failed[0].startswith("apply 0 ") or "Proxy" not in failed[0]:
        fail("bad proxy: no 'apply 0' naming Proxy in %r" % lines)
    if any(line.startswith("stored ") for line in lines):
        fail("bad proxy: an invalid form stored: %r" % lines)
    print("bad proxy: " + failed[0])

    lines = run(sampler, work, "good-proxy", clicks=["Use proxy"], typed=["Proxy=10.0.0.7"])
    expect(lines, ["apply 1", "stored Use proxy 1", "stored Proxy 10.0.0.7"], "good proxy")
    print("good proxy: stored Proxy 10.0.0.7")

    lines = run(sampler, work, "static", clicks=["static"], typed=["Gateway=10.0.0.9"])
    expect(lines, ["apply 1", "stored Kind 1", "stored Gateway 10.0.0.9"], "static")
    print("static: stored Kind 1, stored Gateway 10.0.0.9")


if __name__ == "__main__":
    main()
