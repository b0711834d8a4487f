#!/usr/bin/env python3
"""xwd2png: turns an X window dump (as `xwd` writes it) into a PNG; Python standard library only.

    xwd2png.py DUMP.xwd OUT.png [--crop X,Y,W,H]

Reads ZPixmap dumps of 24 or 32 bits per pixel (TrueColor, the masks of the header) in either
byte order; the window's name, the colour map and the padding of each line are skipped.
"""
import argparse
import struct
import sys
import zlib

HEADER = ">25I"  # 25 CARD32 fields, big-endian as xwd writes them


def read_xwd(data):
    fields = struct.unpack_from(HEADER, data, 0)
    (header_size, version, pixmap_format, depth, width, height, _xoffset, byte_order, _unit, _bit_order,
     _pad, bits_per_pixel, bytes_per_line, _visual_class, red_mask, green_mask, blue_mask, _bits_rgb,
     _cmap_entries, ncolors) = fields[:20]
    if version != 7 or pixmap_format != 2:
        raise ValueError("not a version 7 ZPixmap dump")
    if bits_per_pixel not in (24, 32):
        raise ValueError("%d bits per pixel are not read" % bits_per_pixel)
    offset = header_size + ncolors * 12
    step = bits_per_pixel // 8
    order = "little" if byte_order == 0 else "big"

    def shift_of(mask):
        s = 0
        while mask and not mask & 1:
            mask >>= 1
            s += 1
        return s, mask

    channels = [shift_of(m) for m in (red_mask, green_mask, blue_mask)]
    rows = []
    for y in range(height):
        line = data[offset + y * bytes_per_line: offset + y * bytes_per_line + width * step]
        if len(line) < width * step:
            raise ValueError("the dump ends early")
        row = bytearray()
        for x in range(width):
            pixel = int.from_bytes(line[x * step: x * step + step], order)
            for s, m in channels:
                v = (pixel >> s) & m
                row.append(v * 255 // m if m else 0)
        rows.append(bytes(row))
    return width, height, rows


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + r for r in rows)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("dump")
    parser.add_argument("png")
    parser.add_argument("--crop", help="X,Y,W,H in the dump's pixels")
    args = parser.parse_args()
    with open(args.dump, "rb") as f:
        width, height, rows = read_xwd(f.read())
    if args.crop:
        x, y, w, h = (int(v) for v in args.crop.split(","))
        x, y = max(0, x), max(0, y)
        w, h = min(w, width - x), min(h, height - y)
        rows = [r[x * 3:(x + w) * 3] for r in rows[y:y + h]]
        width, height = w, h
    write_png(args.png, width, height, rows)
    return 0


if __name__ == "__main__":
    sys.exit(main())
