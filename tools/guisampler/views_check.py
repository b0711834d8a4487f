#!/usr/bin/env python3
"""Outside check of the sampler's views page on the headless display, reading only what it prints
and the PNG it writes (decoded here with zlib).

"--type Port=12x" must paint the "Port:" label red (pure red pixels inside the printed label
rectangle) and end with the form's error line; "--type 'Port= 10 '" must store 10 for the port and
keep the kind 7, which is no entry of its list, instead of the first entry.

usage: views_check.py GUISAMPLER WORKDIR
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from samplercheck import fail, read_png, run_headless  # noqa: E402

ERROR_LINE = "error Error in Port|Error in Port - decimal number in range [0;65535] expected"


def run(sampler, png, typed):
    args = ["--png", png]
    for t in typed:
        args += ["--type", t]
    return run_headless(sampler, "views", args)


def label_colours(lines, png):
    rect = [line for line in lines if line.startswith("rect Port label ")]
    if len(rect) != 1:
        fail("no single Port label rectangle in %r" % lines)
    left, top, right, bottom = map(int, rect[0].split()[3:])
    _, _, rows = read_png(png)
    return {rows[y][x] for y in range(top, bottom) for x in range(left, right)}


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    sampler, work = sys.argv[1:]
    os.makedirs(work, exist_ok=True)

    png = os.path.join(work, "views-invalid.png")
    lines = run(sampler, png, ["Port=12x"])
    if ERROR_LINE not in lines:
        fail("no %r in %r" % (ERROR_LINE, lines))
    if any(line.startswith("stored ") for line in lines):
        fail("an invalid form stored: %r" % lines)
    if (255, 0, 0) not in label_colours(lines, png):
        fail("the Port label shows no red")
    print("invalid: red label, " + ERROR_LINE)

    png = os.path.join(work, "views-valid.png")
    lines = run(sampler, png, ["Port= 10 "])
    for wanted in ("stored Port 10", "stored Kind 7"):
        if wanted not in lines:
            fail("no %r in %r" % (wanted, lines))
    colours = label_colours(lines, png)
    if (255, 0, 0) in colours or (0, 0, 255) not in colours:
        fail("the Port label of a valid change is not blue")
    print("valid: blue label, stored Port 10, stored Kind 7")


if __name__ == "__main__":
    main()
