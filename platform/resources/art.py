#!/usr/bin/env python3
"""Draws the program's first artwork and the platform's system images, and writes them as the
resource files that zorv_resources embeds: 4- and 8-bit bitmaps (pink 255,192,192 marks what is
transparent), icon and cursor files. The toolbar, menu and list pictures come from the Tango icon
theme's 16x16 images (public domain; Debian's tango-icon-theme, needed only to run this), each
disabled picture greyed from its enabled one. Run it again after changing a drawing; its output
is kept in the tree so that a build needs no drawing. Usage: art.py [RESOURCE_DIR] (default:
beside it)."""

import os
import struct
import sys
import zlib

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


def title_button(kind):
    """The panel title bar's buttons in their order (bitmaps 2030 to 2036): a panel's outline with
    the part each command adds in blue (insert on left, right, above, below), the outline cut in
    two (split side by side, one above the other), and the close cross."""
    def draw(c):
        if kind == 6:  # close
            for i in range(2):
                c.line(2 + i, 2, 8 + i, 8, K)
                c.line(8 + i, 2, 2 + i, 8, K)
            return
        c.rect(1, 1, 9, 9, W)
        if kind == 0:  # insert on left
            c.rect(1, 1, 3, 9, BLUE)
        elif kind == 1:  # insert on right
            c.rect(7, 1, 9, 9, BLUE)
        elif kind == 2:  # insert above
            c.rect(1, 1, 9, 3, BLUE)
        elif kind == 3:  # insert below
            c.rect(1, 7, 9, 9, BLUE)
        elif kind == 4:  # split side by side
            c.line(5, 1, 5, 9, K)
        elif kind == 5:  # split one above the other
            c.line(1, 5, 9, 5, K)
        c.frame(0, 0, 10, 10, K)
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



# ---- pictures from the Tango icon theme (public domain; Debian's tango-icon-theme) ----------------

TANGO = "/usr/share/icons/Tango/16x16"
FACE = (212, 208, 200)  # the button face the half-transparent edges are blended over


def read_png(path):
    """An 8-bit RGB or RGBA, non-interlaced PNG as rows of (r, g, b, a)."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(path + ": not a PNG")
    pos, idat, w, h, kind = 8, b"", 0, 0, 0
    while pos < len(data):
        length, tag = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if tag == b"IHDR":
            w, h, depth, kind, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or kind not in (2, 6) or interlace:
                raise ValueError(path + ": only 8-bit RGB or RGBA without interlace")
        elif tag == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    bpp = 4 if kind == 6 else 3
    stride = w * bpp
    rows, prev, at = [], bytearray(stride), 0
    for _ in range(h):
        kind_of_filter = raw[at]
        line = bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind_of_filter == 1:
                line[i] = (line[i] + a) & 255
            elif kind_of_filter == 2:
                line[i] = (line[i] + b) & 255
            elif kind_of_filter == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind_of_filter == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * bpp:x * bpp + bpp]) + ((255,) if bpp == 3 else ()) for x in range(w)])
        prev = line
    return rows


def rgb_canvas(rows):
    """Pixels as (r, g, b), None where transparent: mostly transparent pixels go, the rest are
    blended over the button face."""
    out = []
    for row in rows:
        line = []
        for r, g, b, a in row:
            if a < 96:
                line.append(None)
            else:
                line.append(tuple((v * a + f * (255 - a)) // 255 for v, f in zip((r, g, b), FACE)))
        out.append(line)
    return out


def tango(name):
    return rgb_canvas(read_png(os.path.join(TANGO, name)))


def overlay_dot(pixels, colour):
    """A status light in the lower right corner."""
    out = [list(row) for row in pixels]
    for y in range(9, 16):
        for x in range(9, 16):
            d = (x - 12) ** 2 + (y - 12) ** 2
            if d <= 9:
                out[y][x] = colour if d <= 4 else (40, 40, 40)
    return out


def sheared(pixels):
    """Leaned to the right as italic type is: the upper rows moved further."""
    h = len(pixels)
    out = []
    for y, row in enumerate(pixels):
        shift = (h - 1 - y) // 5
        out.append([None] * shift + row[:len(row) - shift])
    return out


def greyed(pixels):
    """The disabled picture of an enabled one, as Win32 greys it: each shown pixel's brightness
    as a light grey, the transparent ones kept."""
    out = []
    for row in pixels:
        line = []
        for p in row:
            if p is None:
                line.append(None)
            else:
                lum = (p[0] * 299 + p[1] * 587 + p[2] * 114) // 1000
                v = 255 - (255 - lum) * 55 // 100
                line.append((v, v, v))
        out.append(line)
    return out


def full_colour_bmp(pixels):
    """An 8-bit bitmap with its own palette; pink 255,192,192 (index 0) marks what is transparent."""
    colours = [PALETTE[P]]
    index = {}
    c = Canvas(len(pixels[0]), len(pixels))
    for y, row in enumerate(pixels):
        for x, p in enumerate(row):
            if p is None:
                c.px[y][x] = 0
                continue
            if p == PALETTE[P]:
                p = (255, 192, 193)
            if p not in index:
                if len(colours) < 256:
                    index[p] = len(colours)
                    colours.append(p)
                else:  # more colours than a palette holds: the nearest one kept
                    index[p] = min(range(1, 256), key=lambda i: sum((a - b) ** 2 for a, b in zip(colours[i], p)))
            c.px[y][x] = index[p]
    return bmp(c, 8, colours)


def tick():
    """A green tick, drawn to match (Tango has none): Enable."""
    pixels = [[None] * 16 for _ in range(16)]
    green, dark = (78, 154, 6), (46, 92, 4)
    path = [(2, 8), (3, 9), (4, 10), (5, 11), (6, 12), (7, 11), (8, 10), (9, 9), (10, 8), (11, 7), (12, 6),
            (13, 5), (14, 4)]
    for x, y in path:
        for dy in (-2, 1):
            if pixels[y + dy][x] is None:
                pixels[y + dy][x] = dark
        for dy in (-1, 0):
            pixels[y + dy][x] = green
    return pixels


def command_pictures():
    """The program's toolbar, menu, tray and list pictures by resource id: Tango's where one shows
    the command or object kind, the rest composed from them."""
    computer = tango("devices/computer.png")
    status = {2012: (150, 150, 150), 2010: (60, 200, 60), 2013: (255, 160, 0), 2009: (220, 30, 30),
              2011: (60, 110, 230)}
    pictures = {
        2003: tango("actions/list-add.png"),  # Add
        2004: tango("actions/list-remove.png"),  # Remove
        2005: tick(),  # Enable
        2006: tango("actions/process-stop.png"),  # Disable
        2007: tango("mimetypes/text-x-generic.png"),  # Notes
        2014: tango("actions/document-properties.png"),  # Settings
        2018: tango("apps/accessories-text-editor.png"),  # Edit
        2042: tango("status/network-offline.png"),  # Disconnect
        2049: tango("places/network-server.png"),
        2105: tango("emblems/emblem-important.png"),  # the flag mark
        2110: tango("actions/edit-find.png"),  # Find
        2116: tango("mimetypes/x-office-spreadsheet.png"),  # Select Columns
        2118: tango("categories/applications-system.png"),  # Tools
        2119: tango("actions/document-print.png"),  # Print
        2121: tango("actions/edit-copy.png"),  # Copy
        2122: tango("actions/edit-paste.png"),  # Paste
        2123: tango("actions/format-justify-left.png"),  # Normal
        2124: tango("actions/format-text-bold.png"),  # Bold
        2125: tango("actions/format-text-italic.png"),  # Italic
        2126: sheared(tango("actions/format-text-bold.png")),  # Bold Italic
        2134: tango("actions/document-save-as.png"),  # Export CSV
        2016: tango("actions/view-refresh.png"),  # Refresh (the MAC mappings)
    }
    for ident, colour in status.items():
        pictures[ident] = overlay_dot(computer, colour)  # a device and its status light
    # The disabled pictures of Add, Remove, Enable, Disable and Notes.
    for enabled, disabled in zip(range(2003, 2008), range(2020, 2025)):
        pictures[disabled] = greyed(pictures[enabled])
    pictures[2017] = greyed(pictures[2016])
    return pictures
def kind_image(ident):
    """Images of file types, MIB nodes, map shapes and the sound buttons: a pictogram each."""

    def page(c, colour):
        c.rect(3, 1, 12, 14, W)
        c.frame(3, 1, 12, 14, D)
        c.rect(5, 9, 10, 12, colour)

    def draw(c):
        if ident == 2047:  # log: a page with lines
            page(c, L)
            for y in range(3, 9, 2):
                c.line(5, y, 10, y, D)
        elif ident in (2053, 2054, 2055, 2056, 2057, 2058, 2059, 2060):  # map shapes
            if ident == 2054:
                c.rect(1, 4, 14, 11, SKY)
                c.frame(1, 4, 14, 11, NAVY)
            elif ident == 2060:
                c.tri([(7, 1), (1, 7), (13, 7)], SKY)
                c.tri([(7, 13), (1, 7), (13, 7)], SKY)
            elif ident == 2055:
                c.disc(7, 7, 6, SKY, ring=NAVY)
            elif ident == 2053:
                c.disc(5, 8, 4, SKY)
                c.disc(10, 7, 5, SKY)
            elif ident in (2056, 2057):
                c.rect(4, 2, 11, 13, SKY if ident == 2056 else TEAL)
                c.tri([(4, 2), (0, 7), (4, 13)], SKY if ident == 2056 else TEAL)
                c.tri([(11, 2), (15, 7), (11, 13)], SKY if ident == 2056 else TEAL)
            else:
                c.tri([(7, 1), (1, 13), (13, 13)], SKY if ident == 2058 else TEAL)
        elif ident == 2068:  # play
            c.tri([(4, 2), (4, 13), (12, 7)], GREEN)
        elif ident == 2069:  # pause
            c.rect(4, 2, 6, 13, NAVY)
            c.rect(9, 2, 11, 13, NAVY)
        elif ident == 2070:  # stop
            c.rect(3, 3, 12, 12, RED)
        elif ident == 2074:  # mib file
            page(c, PURPLE)
        elif ident == 2115:  # directory, node with children
            c.rect(1, 3, 6, 4, YELLOW)
            c.rect(1, 5, 14, 13, YELLOW)
            c.frame(1, 5, 14, 13, BROWN)
        elif ident == 2117:  # leaf node
            c.disc(7, 7, 4, GREEN, ring=D)
        elif ident == 2008:  # an ordinary file of the router system: a blank page, its corner turned
            page(c, W)
            c.tri([(12, 1), (9, 1), (12, 4)], L)
        else:  # 2127-2133: package, ps, pdf, certificate, sound, font, image
            colours = {2127: BROWN, 2128: TEAL, 2129: RED, 2130: ORANGE, 2131: BLUE, 2132: K, 2133: GREEN}
            page(c, colours.get(ident, D))
    return small(draw)


def tool_image(ident):
    """The tool kinds' pictograms (snmpwalk takes the MIB file's picture, 2074)."""

    def draw(c):
        if ident == 2071:  # ping: an echo between two hosts
            c.disc(3, 8, 2, BLUE, ring=NAVY)
            c.disc(12, 8, 2, BLUE, ring=NAVY)
            c.line(6, 6, 9, 6, GREEN)
            c.line(6, 10, 9, 10, GREEN)
        elif ident == 2072:  # traceroute: hops along a path
            for x, y in ((2, 12), (6, 8), (10, 10), (13, 3)):
                c.disc(x, y, 1, ORANGE)
            c.line(2, 12, 6, 8, D)
            c.line(6, 8, 10, 10, D)
            c.line(10, 10, 13, 3, D)
        elif ident in (2075, 2111):  # execute, terminal: a prompt in a window
            c.rect(1, 2, 14, 13, K if ident == 2111 else NAVY)
            c.frame(1, 2, 14, 13, D)
            c.line(3, 5, 5, 7, GREEN if ident == 2111 else W)
            c.line(5, 7, 3, 9, GREEN if ident == 2111 else W)
            c.line(7, 10, 11, 10, GREEN if ident == 2111 else W)
        elif ident == 2112:  # remote: a screen and an arrow into it
            c.rect(2, 2, 13, 10, SKY)
            c.frame(2, 2, 13, 10, D)
            c.rect(6, 11, 9, 13, D)
            c.line(4, 8, 9, 4, RED)
            c.tri([(9, 4), (6, 4), (9, 7)], RED)
        elif ident == 2114:  # bandwidth test: traffic both ways
            c.tri([(4, 1), (0, 6), (8, 6)], GREEN)
            c.rect(3, 6, 5, 14, GREEN)
            c.tri([(11, 14), (7, 9), (15, 9)], BLUE)
            c.rect(10, 1, 12, 9, BLUE)
        else:  # 2076 spectral scan: a spectrum of bars
            for i, h in enumerate((4, 9, 12, 7, 10, 5)):
                c.rect(1 + 2 * i, 14 - h, 2 + 2 * i, 14, [BLUE, TEAL, GREEN, YELLOW, ORANGE, RED][i])
    return small(draw)


def contents_icon(size):
    """The table of contents: a page with a heading and indented entries."""
    c = Canvas(size, size)
    m = size // 8
    c.rect(m, 0, size - 1 - m, size - 1, W)
    c.frame(m, 0, size - 1 - m, size - 1, D)
    step = max(2, size // 6)
    for i, y in enumerate(range(step, size - step // 2, step)):
        x0 = m + 2 + (0 if i == 0 else size // 8)
        c.line(x0, y, size - 3 - m, y, NAVY if i == 0 else BLUE)
    return c


def contents_pictures():
    """The table of contents' pictures: Undo and Redo with their disabled forms, and the rows of
    files (log entries take the log picture of the file and MIB kinds)."""
    undo, redo = tango("actions/edit-undo.png"), tango("actions/edit-redo.png")
    return {
        2025: undo, 2001: greyed(undo),  # Undo
        2026: redo, 2002: greyed(redo),  # Redo
        2046: tango("places/folder.png"),  # files
    }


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
    # Sort keys: 300 descending and 301 ascending for the first key, 302 and 303 for the second
    # (lighter). Ascending points up, as people read it; it pointed down at first.
    for i, ident in enumerate(range(300, 304)):
        put("program/bitmap", "%d.bmp" % ident, bmp(sort_arrow(i % 2 == 1, i >= 2), 4))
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
    for ident, pixels in sorted(command_pictures().items()):
        put("program/bitmap", "%d.bmp" % ident, full_colour_bmp(pixels))
    # The table of contents' pictures and icon.
    for ident, pixels in sorted(contents_pictures().items()):
        put("program/bitmap", "%d.bmp" % ident, full_colour_bmp(pixels))
    put("program/icon", "255.ico", icon_file([contents_icon(32), contents_icon(16)]))
    for kind, ident in enumerate(range(2030, 2037)):
        put("program/bitmap", "%d.bmp" % ident, bmp(title_button(kind), 4))
    put("program/bitmap", "2037.bmp", bmp(small(lambda c: c.tri([(0, 0), (6, 0), (3, 3)], K), 7, 4), 4))
    for frame, ident in enumerate(range(2100, 2104)):
        put("program/bitmap", "%d.bmp" % ident, bmp(logo(frame), 8))

    # The network map window's tools: select, link, dependency, the two alignments, grab and lock.
    # Its add menu's network, device, submap and static entries show the map shapes (cloud,
    # rectangle, oval, diamond) drawn with the file and MIB kinds below.
    map_images = {
        2050: lambda c: (c.tri([(3, 2), (3, 13), (11, 9)], K), c.line(7, 10, 10, 14, K)),
        2051: lambda c: (c.line(3, 12, 12, 3, K), c.disc(3, 12, 2, BLUE, ring=D), c.disc(12, 3, 2, BLUE, ring=D)),
        2052: lambda c: (c.line(3, 12, 12, 3, RED), c.tri([(12, 3), (8, 4), (11, 7)], RED), c.disc(3, 12, 2, GREEN, ring=D)),
        2080: lambda c: [c.rect(2 + 4 * i, 6, 4 + 4 * i, 8, TEAL) for i in range(3)] and c.line(1, 7, 14, 7, D),
        2081: lambda c: (c.rect(1, 10, 3, 12, TEAL), c.rect(6, 3, 8, 5, TEAL), c.rect(12, 10, 14, 12, TEAL)),
        2082: lambda c: (c.rect(4, 5, 11, 13, BROWN), c.rect(4, 2, 5, 5, BROWN), c.rect(7, 1, 8, 5, BROWN),
                         c.rect(10, 2, 11, 5, BROWN)),
        2109: lambda c: (c.frame(5, 2, 10, 7, D), c.rect(3, 7, 12, 14, YELLOW), c.frame(3, 7, 12, 14, D)),
        # A scan running: a radar screen with its sweep and a found echo.
        2106: lambda c: (c.disc(7, 7, 6, GREEN, ring=D), c.line(7, 7, 12, 3, W), c.rect(4, 9, 5, 10, YELLOW)),
        # Torch: a hand lamp throwing its beam to the right.
        2113: lambda c: (c.rect(1, 6, 6, 9, D), c.rect(7, 5, 8, 10, NAVY),
                         c.tri([(9, 7), (15, 2), (15, 13)], YELLOW)),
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

    # File types, MIB nodes, map shapes and the sound buttons.
    for ident in [2008, 2047, 2053, 2054, 2055, 2056, 2057, 2058, 2059, 2060, 2068, 2069, 2070, 2074, 2115, 2117,
                  2127, 2128, 2129, 2130, 2131, 2132, 2133]:
        put("program/bitmap", "%d.bmp" % ident, bmp(kind_image(ident), 4))

    # The tool kinds.
    # 2106 (the scan) and 2113 (the torch) are the map's pictures, shared with the tool kinds.
    for ident in [2071, 2072, 2075, 2076, 2111, 2112, 2114]:
        put("program/bitmap", "%d.bmp" % ident, bmp(tool_image(ident), 4))

    write_files(root, out)
    print("wrote %d files" % len(out))


if __name__ == "__main__":
    main()
