#!/usr/bin/env python3
"""Outside check of the sampler's views page on the headless display, reading only what it prints
and the PNG it writes (decoded here with zlib).

"--type Port=12x" must paint the "Port:" label red (pure red pixels inside the printed label
rectangle) and end with the form's error line; "--type 'Port= 10 '" must store 10 for the port and
keep the kind 7, which is no entry of its list, instead of the first entry.

usage: views_check.py GUISAMPLER WORKDIR
"""
import os
import struct
import subprocess
import sys
import zlib

ERROR_LINE = "error Error in Port|Error in Port - decimal number in range [0;65535] expected"


def fail(why):
    print("FAIL: " + why)
    sys.exit(1)


def read_png(path):
    """(width, height, rows of (r, g, b) tuples) of an 8-bit RGB or RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail("%s is no PNG" % path)
    pos = 8
    idat = b""
    width = height = channels = 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour not in (2, 6):
                fail("unexpected PNG format depth %d colour %d" % (depth, colour))
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
    raw = zlib.decompress(idat)
    stride = width * channels
    rows = []
    previous = bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else b if pb <= pc else c
                line[i] = (line[i] + pred) & 0xFF
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return width, height, rows


def run(sampler, png, typed):
    command = [sampler, "--page", "views", "--png", png]
    for t in typed:
        command += ["--type", t]
    result = subprocess.run(command, capture_output=True, text=True, timeout=60,
                            env=dict(os.environ, ZORV_DISPLAY="headless"))
    if result.returncode != 0:
        fail("%s: status %d: %s" % (" ".join(command), result.returncode, result.stderr))
    return result.stdout.splitlines()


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
