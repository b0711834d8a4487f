#!/usr/bin/env python3
"""Draws the program's first artwork and the platform's system images, and writes them as the
resource files that zorv_resources embeds: 4- and 8-bit bitmaps (pink 255,192,192 marks what is
transparent), icon and cursor files. Run it again after changing a drawing; its output is kept in
the tree so that a build needs no drawing. Usage: art.py [RESOURCE_DIR] (default: beside it)."""

import os
import struct
import sys

PINK = (255, 192, 192)
PALETTE = [
    (0, 0, 0), (64, 64, 64), (128, 128, 128), (192, 192, 192),
    (255, 255, 255), PINK, (0, 0, 160), (64, 128, 255),
    (0, 160, 0), (200, 0, 0), (255, 220, 0), (255, 140, 0),
    (0, 128, 128), (128, 0, 160), (128, 64, 0), (160, 200, 255),
]
K, D, G, L, W, P, NAVY, BLUE, GREEN, RED, YELLOW, ORANGE, TEAL, PURPLE, BROWN, SKY = range(16)


class Canvas:
    def __init__(self, w, h, fill=P):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):  # filled, inclusive corners
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        self.line(x0, y0, x1, y0, c)
        self.line(x1, y0, x1, y1, c)
        self.line(x1, y1, x0, y1, c)
        self.line(x0, y1, x0, y0, c)

    def line(self, x0, y0, x1, y1, c):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.set(x0, y0, c)
            if x0 == x1 and y0 == y1:
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def disc(self, cx, cy, r, c, ring=None):
        for y in range(cy - r, cy + r + 1):
            for x in range(cx - r, cx + r + 1):
                d = (x - cx) ** 2 + (y - cy) ** 2
                if d <= r * r + r:
                    self.set(x, y, ring if ring is not None and d > (r - 1) ** 2 + r - 1 else c)

    def tri(self, pts, c):  # filled triangle by scanline
        ys = [p[1] for p in pts]
        for y in range(min(ys), max(ys) + 1):
            xs = []
            for (ax, ay), (bx, by) in zip(pts, pts[1:] + pts[:1]):
                if ay != by and min(ay, by) <= y <= max(ay, by):
                    xs.append(ax + (y - ay) * (bx - ax) / (by - ay))
            if xs:
                for x in range(int(round(min(xs))), int(round(max(xs))) + 1):
                    self.set(x, y, c)

    def pattern(self, rows, colours, ox=0, oy=0):  # text rows, one character a pixel
        for y, row in enumerate(rows):
            for x, ch in enumerate(row):
                if ch in colours:
                    self.set(ox + x, oy + y, colours[ch])


def hex_canvas(rows):
    """A canvas from text rows, one hexadecimal palette index a pixel."""
    c = Canvas(len(rows[0]), len(rows))
    for y, row in enumerate(rows):
        for x, ch in enumerate(row):
            c.set(x, y, int(ch, 16))
    return c


def write_files(root, files):
    """Writes each {relative path: bytes} below root, making the folders it needs."""
    for name, data in sorted(files.items()):
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


def bmp(canvas, bits, palette=PALETTE, top_down=False):
    """A bitmap file: 4 or 8 bits a pixel, rows padded to 4 bytes, bottom-up unless asked."""
    n = 16 if bits == 4 else 256
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in (palette + [(0, 0, 0)] * n)[:n])
    rows = []
    for row in canvas.px:
        if bits == 4:
            padded = row + [0] * (len(row) % 2)
            data = bytes((padded[i] << 4) | padded[i + 1] for i in range(0, len(padded), 2))
        else:
            data = bytes(row)
        rows.append(data + b"\0" * (-len(data) % 4))
    if not top_down:
        rows.reverse()
    pixels = b"".join(rows)
    height = -canvas.h if top_down else canvas.h
    info = struct.pack("<IiiHHIIiiII", 40, canvas.w, height, 1, bits, 0, len(pixels), 2835, 2835, 0, 0)
    offset = 14 + len(info) + len(table)
    return struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset) + info + table + pixels


def icon_image(canvas):
    """One image of an icon or cursor file: 4-bit colour rows, then the AND mask (pink is
    transparent: mask 1 over black)."""
    w, h = canvas.w, canvas.h
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    colour, mask = [], []
    for row in reversed(canvas.px):
        shown = [K if c == P else c for c in row]
        padded = shown + [0] * (len(shown) % 2)
        data = bytes((padded[i] << 4) | padded[i + 1] for i in range(0, len(padded), 2))
        colour.append(data + b"\0" * (-len(data) % 4))
        bits = bytearray((w + 31) // 32 * 4)
        for x, c in enumerate(row):
            if c == P:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask.append(bytes(bits))
    pixels = b"".join(colour) + b"".join(mask)
    info = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 4, 0, len(pixels), 0, 0, 16, 0)
    return info + table + pixels


def icon_file(images, cursor=False, hotspot=(0, 0)):
    head = struct.pack("<HHH", 0, 2 if cursor else 1, len(images))
    offset = 6 + 16 * len(images)
    dirs, blobs = b"", b""
    for canvas in images:
        blob = icon_image(canvas)
        a, b = hotspot if cursor else (1, 4)
        dirs += struct.pack("<BBBBHHII", canvas.w % 256, canvas.h % 256, 16, 0, a, b, len(blob), offset)
        offset += len(blob)
        blobs += blob
    return head + dirs + blobs


# ---- drawings -------------------------------------------------------------------------------

def arrow_cursor():
    c = Canvas(32, 32)
    rows = ["X", "XX", "X.X", "X..X", "X...X", "X....X", "X.....X", "X......X", "X.......X",
            "X........X", "X.....XXXXX", "X..X..X", "X.X X..X", "XX  X..X", "X    X..X",
            "     X..X", "      XX"]
    c.pattern(rows, {"X": K, ".": W})
    return c, (0, 0)


def ibeam_cursor():
    c = Canvas(32, 32)
    c.pattern(["XXX XXX", "   X", "   X", "   X", "   X", "   X", "   X", "   X", "   X", "   X",
               "   X", "   X", "   X", "   X", "   X", "XXX XXX"], {"X": K}, 12, 8)
    return c, (15, 15)


def double_arrow(horizontal):
    c = Canvas(32, 32)
    for i in range(5):
        if horizontal:
            c.line(6 + i, 15 - i, 6 + i, 15 + i, K)
            c.line(25 - i, 15 - i, 25 - i, 15 + i, K)
        else:
            c.line(15 - i, 6 + i, 15 + i, 6 + i, K)
            c.line(15 - i, 25 - i, 15 + i, 25 - i, K)
    if horizontal:
        c.rect(10, 14, 21, 16, K)
        c.rect(11, 15, 20, 15, W)
    else:
        c.rect(14, 10, 16, 21, K)
        c.rect(15, 11, 15, 20, W)
    return c, (15, 15)


def diagonal_arrow(falling):
    c = Canvas(32, 32)
    for i in range(-1, 2):
        if falling:
            c.line(8 + i, 8, 23 + i, 23, K)
        else:
            c.line(23 + i, 8, 8 + i, 23, K)
    if falling:
        c.tri([(6, 6), (13, 6), (6, 13)], K)
        c.tri([(25, 25), (18, 25), (25, 18)], K)
    else:
        c.tri([(25, 6), (18, 6), (25, 13)], K)
        c.tri([(6, 25), (13, 25), (6, 18)], K)
    return c, (15, 15)


def cross_cursor(all_ways=False):
    c = Canvas(32, 32)
    c.rect(15, 4, 15, 27, K)
    c.rect(4, 15, 27, 15, K)
    if all_ways:
        c.tri([(15, 2), (11, 7), (19, 7)], K)
        c.tri([(15, 29), (11, 24), (19, 24)], K)
        c.tri([(2, 15), (7, 11), (7, 19)], K)
        c.tri([(29, 15), (24, 11), (24, 19)], K)
    return c, (15, 15)


def wait_cursor():
    c = Canvas(32, 32)
    c.rect(9, 4, 22, 5, K)
    c.rect(9, 26, 22, 27, K)
    c.tri([(10, 6), (21, 6), (15, 15)], K)
    c.tri([(10, 25), (21, 25), (15, 16)], K)
    c.tri([(12, 7), (19, 7), (15, 12)], W)
    c.tri([(12, 24), (19, 24), (15, 20)], YELLOW)
    return c, (15, 15)


def no_cursor():
    c = Canvas(32, 32)
    c.disc(15, 15, 11, W, ring=RED)
    c.disc(15, 15, 9, W, ring=RED)
    for i in range(-1, 2):
        c.line(8 + i, 8, 23 + i, 23, RED)
    return c, (15, 15)


def hand_cursor(closed=False):
    c = Canvas(32, 32)
    if closed:
        rows = ["", "", "", "", "", "  XX XX XX", " X..X..X..XX", " X........X.X", "  X.........X",
                " XX.........X", "X.X.........X", "X...........X", " X..........X", "  X........X",
                "   X.......X", "    X......X", "    X......X"]
    else:
        rows = ["     XX", "    X..X", "    X..X", "    X..X", "    X..XXX", "    X..X..XX",
                "    X..X..X.XX", "XX  X..X..X.X.X", "X.X X........X", "X..XX........X", " X...........X",
                "  X..........X", "  X.........X", "   X........X", "    X......X", "    X......X"]
    c.pattern(rows, {"X": K, ".": W}, 8, 6)
    return c, (13, 7) if not closed else (15, 12)


def tool_cursor(mark):
    """Add-tool cursors: the arrow with a small sign of what the tool adds."""
    c, hot = arrow_cursor()
    c.rect(16, 18, 29, 29, W)
    c.frame(16, 18, 29, 29, K)
    mark(c)
    return c, hot


def drag_cursor(copy):
    """The drag loop's cursors: the arrow with a page below it, and a plus sign for a copy."""
    c, hot = arrow_cursor()
    c.rect(12, 19, 22, 27, W)
    c.frame(12, 19, 22, 27, K)
    if copy:
        c.rect(21, 23, 29, 31, W)
        c.frame(21, 23, 29, 31, K)
        c.line(25, 25, 25, 29, K)
        c.line(23, 27, 27, 27, K)
    return c, hot


def program_icon(size):
    c = Canvas(size, size)
    s = size / 32
    c.disc(int(16 * s), int(16 * s), int(14 * s), SKY, ring=NAVY)
    c.disc(int(16 * s), int(16 * s), int(8 * s), BLUE, ring=NAVY)
    c.disc(int(16 * s), int(16 * s), max(1, int(3 * s)), YELLOW)
    return c


def box(size, fill=W, edge=D):
    c = Canvas(size, size)
    c.rect(0, 0, size - 1, size - 1, fill)
    c.frame(0, 0, size - 1, size - 1, edge)
    return c


def check_mark(c, x, y, colour=K):
    for i in range(3):
        c.line(x, y + 2 + i, x + 2, y + 4 + i, colour)
        c.line(x + 2, y + 4 + i, x + 6, y + i, colour)


def checkboxes():
    """The system check box and radio button sheet: 4 by 3 cells of 13 by 13 (unchecked,
    checked, pressed unchecked, pressed checked; check boxes, radio buttons, flat boxes)."""
    c = Canvas(52, 39, W)
    for col in range(4):
        checked = col in (1, 3)
        face = L if col >= 2 else W
        x0 = col * 13
        c.rect(x0, 0, x0 + 12, 12, face)
        c.line(x0, 0, x0 + 11, 0, G)
        c.line(x0, 0, x0, 11, G)
        c.line(x0 + 1, 1, x0 + 10, 1, K)
        c.line(x0 + 1, 1, x0 + 1, 10, K)
        c.line(x0 + 12, 0, x0 + 12, 12, W)
        c.line(x0, 12, x0 + 12, 12, W)
        c.line(x0 + 11, 1, x0 + 11, 11, L)
        c.line(x0 + 1, 11, x0 + 11, 11, L)
        if checked:
            check_mark(c, x0 + 3, x0 * 0 + 3)
        y0 = 13
        c.rect(x0, y0, x0 + 12, y0 + 12, W)
        c.disc(x0 + 6, y0 + 6, 5, face, ring=G)
        if checked:
            c.disc(x0 + 6, y0 + 6, 1, K)
        y0 = 26
        c.rect(x0, y0, x0 + 12, y0 + 12, face)
        c.frame(x0, y0, x0 + 12, y0 + 12, G)
        if checked:
            check_mark(c, x0 + 3, y0 + 3)
    return c


def small(draw, w=16, h=16):
    c = Canvas(w, h)
    draw(c)
    return c


def sort_arrow(up, light):
    def draw(c):
        pts = [(4, 9), (11, 9), (7, 4)] if up else [(4, 4), (11, 4), (7, 9)]
        c.tri(pts, G if light else K)
    return small(draw, 16, 14)


def drop_arrow(c):
    c.tri([(0, 1), (4, 1), (2, 3)], K)


def pattern_305():
    c = Canvas(8, 8, W)
    for y in range(8):
        for x in range(8):
            if (x + y) % 2 == 0:
                c.set(x, y, K)
    return c


def check_box_image(checked, disabled):
    def draw(c):
        c.rect(0, 0, 12, 12, L if disabled else W)
        c.frame(0, 0, 12, 12, G if disabled else D)
        if checked:
            check_mark(c, 3, 3, G if disabled else K)
    return small(draw, 13, 13)


def tree_box(expanded):
    def draw(c):
        c.rect(0, 0, 8, 8, W)
        c.frame(0, 0, 8, 8, G)
        c.line(2, 4, 6, 4, K)
        if not expanded:
            c.line(4, 2, 4, 6, K)
    return small(draw, 9, 9)


def not_mark(on):
    def draw(c):
        c.disc(6, 6, 5, W, ring=RED if on else G)
        c.line(3, 9, 9, 3, RED if on else G)
    return small(draw, 13, 13)


def strip(n, colour):
    def draw(c):
        for i in range(n):
            c.rect(1 + i * 5, 2, 3 + i * 5, 13, colour)
            c.frame(1 + i * 5, 2, 3 + i * 5, 13, D)
    return small(draw, 16, 16)


def group_toggle(open_):
    def draw(c):
        c.disc(5, 5, 5, SKY, ring=NAVY)
        pts = [(3, 4), (8, 4), (5, 7)] if open_ else [(3, 7), (8, 7), (5, 3)]
        c.tri(pts, NAVY)
    return small(draw, 11, 11)


def opt_view(kind):
    def draw(c):
        colours = [GREEN, RED, BLUE, G]
        c.disc(5, 5, 4, colours[kind], ring=D)
    return small(draw, 11, 11)


def toolbar_image(seed):
    """Toolbar, menu and tray images: small distinct pictograms built from a few shapes."""
    colours = [BLUE, GREEN, RED, ORANGE, TEAL, PURPLE, BROWN, NAVY, YELLOW]
    fg = colours[seed % len(colours)]
    shape = seed % 7

    def draw(c):
        if shape == 0:  # a screen
            c.rect(1, 2, 14, 11, D)
            c.rect(2, 3, 13, 10, fg)
            c.rect(6, 12, 9, 13, D)
            c.rect(3, 14, 12, 14, D)
        elif shape == 1:  # a page
            c.rect(3, 1, 12, 14, W)
            c.frame(3, 1, 12, 14, D)
            for y in range(4, 13, 3):
                c.line(5, y, 10, y, fg)
        elif shape == 2:  # a plug
            c.disc(7, 8, 5, fg, ring=D)
            c.rect(5, 1, 5, 4, D)
            c.rect(9, 1, 9, 4, D)
        elif shape == 3:  # a folder
            c.rect(1, 3, 6, 4, fg)
            c.rect(1, 5, 14, 13, fg)
            c.frame(1, 5, 14, 13, D)
        elif shape == 4:  # two linked nodes
            c.line(4, 11, 11, 4, D)
            c.disc(4, 11, 3, fg, ring=D)
            c.disc(11, 4, 3, fg, ring=D)
        elif shape == 5:  # a gear-like wheel
            c.disc(7, 7, 6, fg, ring=D)
            c.disc(7, 7, 2, W, ring=D)
        else:  # a bar chart
            for i, hgt in enumerate([5, 9, 3, 11]):
                c.rect(2 + i * 3, 14 - hgt, 3 + i * 3, 14, fg)
            c.line(1, 14, 14, 14, D)
        # a corner mark keeps neighbours of one shape apart
        c.rect(13, 0, 15, 1, colours[(seed // 7) % len(colours)])
    return small(draw)


def title_button(kind):
    def draw(c):
        if kind == 0:  # close
            for i in range(2):
                c.line(2 + i, 2, 8 + i, 8, K)
                c.line(8 + i, 2, 2 + i, 8, K)
        elif kind == 1:  # maximise
            c.frame(1, 1, 9, 9, K)
            c.line(1, 2, 9, 2, K)
        elif kind == 2:  # restore
            c.frame(3, 1, 9, 7, K)
            c.rect(1, 3, 7, 9, L)
            c.frame(1, 3, 7, 9, K)
        elif kind == 3:  # minimise
            c.rect(2, 8, 8, 9, K)
        elif kind == 4:  # pin
            c.rect(3, 1, 7, 5, K)
            c.line(1, 6, 9, 6, K)
            c.line(5, 7, 5, 10, K)
        elif kind == 5:  # float out
            c.frame(1, 3, 7, 9, K)
            c.tri([(5, 1), (10, 1), (10, 6)], K)
        else:  # menu
            c.tri([(2, 4), (9, 4), (5, 8)], K)
    return small(draw, 11, 11)


def logo(frame):
    c = Canvas(120, 40, W)
    hues = [BLUE, GREEN, ORANGE, PURPLE]
    for i in range(5):
        c.disc(18 + i * 6, 20, 14 - i * 2, hues[(frame + i) % 4] if i % 2 == 0 else SKY)
    for x in range(44, 116, 8):
        hgt = 6 + ((x * 7 + frame * 13) % 20)
        c.rect(x, 34 - hgt, x + 5, 34, hues[frame])
    c.line(40, 35, 117, 35, D)
    return c


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    out = {}

    def put(folder, name, data):
        out[os.path.join(folder, name)] = data

    # System images of the platform.
    put("system/bitmap", "32759.bmp", bmp(checkboxes(), 4))
    cursors = {32512: arrow_cursor(), 32513: ibeam_cursor(), 32514: wait_cursor(), 32515: cross_cursor(),
               32642: diagonal_arrow(True), 32643: diagonal_arrow(False), 32644: double_arrow(True),
               32645: double_arrow(False), 32646: cross_cursor(True), 32648: no_cursor(),
               32649: hand_cursor(), 32760: drag_cursor(True), 32761: drag_cursor(False)}
    for ident, (canvas, hot) in cursors.items():
        put("system/cursor", "%d.cur" % ident, icon_file([canvas], True, hot))

    # The program's images.
    put("program/icon", "200.ico", icon_file([program_icon(32), program_icon(16)]))
    put("program/bitmap", "201.bmp", bmp(small(lambda c: c.disc(7, 7, 6, GREEN, ring=D)), 4))
    put("program/bitmap", "202.bmp", bmp(small(lambda c: c.disc(7, 7, 6, RED, ring=D)), 4))
    for i, ident in enumerate(range(300, 304)):
        put("program/bitmap", "%d.bmp" % ident, bmp(sort_arrow(i % 2 == 0, i >= 2), 4))
    put("program/bitmap", "304.bmp", bmp(small(drop_arrow, 5, 4), 4))
    put("program/bitmap", "305.bmp", bmp(pattern_305(), 4))
    for i, ident in enumerate(range(306, 310)):
        put("program/bitmap", "%d.bmp" % ident, bmp(check_box_image(i % 2 == 1, i >= 2), 4))
    put("program/bitmap", "311.bmp", bmp(tree_box(False), 4))
    put("program/bitmap", "312.bmp", bmp(tree_box(True), 4))
    put("program/bitmap", "313.bmp", bmp(not_mark(False), 4))
    put("program/bitmap", "314.bmp", bmp(not_mark(True), 4))
    for n, ident in enumerate([315, 316, 317, 324]):
        put("program/bitmap", "%d.bmp" % ident, bmp(strip(n + 1, [BLUE, GREEN, ORANGE, TEAL][n]), 4))
    put("program/bitmap", "318.bmp", bmp(group_toggle(False), 4))
    put("program/bitmap", "319.bmp", bmp(group_toggle(True), 4))
    for i, ident in enumerate(range(320, 324)):
        put("program/bitmap", "%d.bmp" % ident, bmp(opt_view(i), 4))
    toolbar = [2003, 2004, 2005, 2006, 2007, 2009, 2010, 2011, 2012, 2013, 2014, 2018, 2020, 2021, 2022,
               2023, 2024, 2042, 2049, 2105, 2110, 2116, 2118, 2119, 2121, 2122, 2123, 2124, 2125, 2126,
               2134]
    for seed, ident in enumerate(toolbar):
        # Every third image is stored with 8 bits a pixel, so both depths are exercised.
        put("program/bitmap", "%d.bmp" % ident, bmp(toolbar_image(seed), 8 if seed % 3 == 2 else 4))
    for kind, ident in enumerate(range(2030, 2037)):
        put("program/bitmap", "%d.bmp" % ident, bmp(title_button(kind), 4))
    put("program/bitmap", "2037.bmp", bmp(small(lambda c: c.tri([(0, 0), (6, 0), (3, 3)], K), 7, 4), 4))
    for frame, ident in enumerate(range(2100, 2104)):
        put("program/bitmap", "%d.bmp" % ident, bmp(logo(frame), 8))

    # The network map window's tools and add menu: select, link, dependency, network, device,
    # submap, static, the two alignments, grab and lock.
    map_images = {
        2050: lambda c: (c.tri([(3, 2), (3, 13), (11, 9)], K), c.line(7, 10, 10, 14, K)),
        2051: lambda c: (c.line(3, 12, 12, 3, K), c.disc(3, 12, 2, BLUE, ring=D), c.disc(12, 3, 2, BLUE, ring=D)),
        2052: lambda c: (c.line(3, 12, 12, 3, RED), c.tri([(12, 3), (8, 4), (11, 7)], RED), c.disc(3, 12, 2, GREEN, ring=D)),
        2053: lambda c: (c.disc(7, 7, 6, SKY, ring=NAVY), c.line(1, 7, 13, 7, NAVY), c.line(7, 1, 7, 13, NAVY)),
        2054: lambda c: (c.rect(2, 3, 13, 10, GREEN), c.frame(2, 3, 13, 10, D), c.rect(5, 12, 10, 13, D)),
        2055: lambda c: (c.frame(1, 1, 14, 14, NAVY), c.rect(3, 3, 7, 7, SKY), c.rect(8, 8, 12, 12, SKY)),
        2060: lambda c: c.tri([(7, 2), (1, 13), (14, 13)], ORANGE),
        2080: lambda c: [c.rect(2 + 4 * i, 6, 4 + 4 * i, 8, TEAL) for i in range(3)] and c.line(1, 7, 14, 7, D),
        2081: lambda c: (c.rect(1, 10, 3, 12, TEAL), c.rect(6, 3, 8, 5, TEAL), c.rect(12, 10, 14, 12, TEAL)),
        2082: lambda c: (c.rect(4, 5, 11, 13, BROWN), c.rect(4, 2, 5, 5, BROWN), c.rect(7, 1, 8, 5, BROWN),
                         c.rect(10, 2, 11, 5, BROWN)),
        2109: lambda c: (c.frame(5, 2, 10, 7, D), c.rect(3, 7, 12, 14, YELLOW), c.frame(3, 7, 12, 14, D)),
    }
    for ident, draw in map_images.items():
        put("program/bitmap", "%d.bmp" % ident, bmp(small(draw), 4))

    def grid_cursor(vertical):
        def mark(c):
            if vertical:
                c.rect(22, 20, 23, 27, NAVY)
            else:
                c.rect(18, 23, 27, 24, NAVY)
        return tool_cursor(mark)

    program_cursors = {
        2028: grid_cursor(True), 2029: grid_cursor(False), 2040: cross_cursor(),
        2062: tool_cursor(lambda c: c.disc(22, 23, 3, BLUE, ring=NAVY)),
        2063: tool_cursor(lambda c: c.rect(19, 21, 26, 26, GREEN)),
        2064: tool_cursor(lambda c: (c.frame(18, 20, 27, 27, NAVY), c.rect(20, 22, 25, 25, SKY))),
        2065: tool_cursor(lambda c: c.tri([(22, 20), (18, 27), (26, 27)], ORANGE)),
        2066: tool_cursor(lambda c: c.line(18, 27, 27, 20, K)),
        2067: tool_cursor(lambda c: (c.line(18, 27, 27, 20, RED), c.rect(25, 20, 27, 22, RED))),
        2083: hand_cursor(False), 2084: hand_cursor(True),
    }
    for ident, (canvas, hot) in program_cursors.items():
        put("program/cursor", "%d.cur" % ident, icon_file([canvas], True, hot))

    write_files(root, out)
    print("wrote %d files" % len(out))


if __name__ == "__main__":
    main()
