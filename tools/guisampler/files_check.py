#!/usr/bin/env python3
"""Outside check of the sampler's files page against the test server, on the headless display.

The server is given files through its control channel: a 320 x 100 PNG, nested directories, and
hostile pictures (a header past the size limits, a truncated PNG, junk named .png, a broken SVG,
and an SVG that links a picture on a loopback HTTP listener). The image list shows the nested
directories that hold a picture and no other; the PNG is drawn at 160 x 50, centred in the
162 x 122 preview, and the page's picture shows it there; every hostile picture says "No preview" (the linked SVG draws, but the
listener is never reached). Font fixtures are told apart by fc-scan: each file fc-scan reads as a
font shows its sample lines, every other one "No preview".

usage: files_check.py GUISAMPLER TESTPEER_DIR WORKDIR
"""
import os
import re
import socket
import struct
import subprocess
import sys
import threading
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from samplercheck import TestServer, fail, missing_tools, read_png, run_headless  # noqa: E402

# A font small enough for one control line (ghostscript brings it).
FONT = "/usr/share/fonts/opentype/urw-base35/D050000L.otf"


def png(width, height):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + b"\x20\x80\xc0" * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


class Listener:
    """A loopback HTTP listener that counts its connections."""

    def __init__(self):
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(4)
        self.port = self.sock.getsockname()[1]
        self.connections = 0
        threading.Thread(target=self.run, daemon=True).start()

    def run(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            self.connections += 1
            conn.close()


def is_font(path):
    result = subprocess.run(["fc-scan", "--format", "%{family}\n", path], capture_output=True, text=True)
    return result.returncode == 0 and result.stdout.strip() != ""


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        sys.exit(2)
    sampler, peer_dir, work = sys.argv[1:]
    if missing_tools("fc-scan"):
        return
    os.makedirs(work, exist_ok=True)
    listener = Listener()
    wide = png(320, 100)
    huge = b"\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\x01\x86\xa0\0\0\0\x0a\x08\x02\0\0\0\0\0\0\0"
    linked = ("<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
              "width='40' height='20'><image xlink:href='http://127.0.0.1:%d/x.png' width='40' height='20'/>"
              "<image href='file:///etc/hostname' width='4' height='4'/></svg>" % listener.port).encode()
    server = TestServer(peer_dir, work, args=["--empty"])
    control = server.control
    os.environ.update(ZORV_MODE="plain", ZORV_USER="admin", ZORV_PASSWORD="secret")

    def add(name, kind, data=b"", parent=None):
        fields = {"fullName": name, "type": kind, "size": len(data)}
        if parent is not None:
            fields["parentID"] = parent
        oid = control({"op": "add", "object": {"type": "File", "name": name, "fields": fields}})["id"]
        if data:
            control({"op": "put_file", "path": "/zorv/files/" + name, "data": {"hex": data.hex()}})
        return oid

    def page(kind, name):
        lines = run_headless(sampler, "files", ["--server", "127.0.0.1:%d" % server.port, "--kind", str(kind),
                                                "--file", name, "--png", os.path.join(work, "files.png")])
        # The picture loaders' own complaints may share a line with the page's.
        preview = [line for line in lines if line.startswith("preview")]
        rows = [line for line in lines if line.startswith("row ")]
        rect = [m.group(0) for m in (re.search(r"rect preview -?\d+ -?\d+ -?\d+ -?\d+", line) for line in lines)
                if m]
        if len(preview) != 1 or len(rect) != 1:
            fail("%s: printed %r" % (name, lines))
        return rect[0], rows, preview[0]

    try:
        pics = add("pics", 11)
        old = add("old", 11, parent=pics)
        add("wide.png", 1, wide, parent=old)
        add("sounds", 11)
        loop_a = add("loop-a", 11)
        loop_b = add("loop-b", 11, parent=loop_a)
        control({"op": "set", "id": loop_a, "fields": {"fields": {"parentID": loop_b}}})
        hostile = {"huge.png": huge, "cut.png": wide[:len(wide) // 2], "junk.png": b"no picture here",
                   "broken.svg": b"<svg xmlns='http://www.w3.org/2000/svg' width='10"}
        for name, data in hostile.items():
            add(name, 1, data)
        add("linked.svg", 1, linked)

        rect, rows, preview = page(1, "wide.png")
        if rect != "rect preview 433 5 595 127":
            fail("the preview at %r" % rect)
        if preview != "preview image 160 50 1 36":
            fail("wide.png: %r" % preview)
        # The page's picture shows it there too: the helper's rendering, not the preview's face.
        _, _, shot = read_png(os.path.join(work, "files.png"))
        for x, y in ((434 + 4, 41 + 4), (434 + 80, 41 + 25), (594 - 5, 91 - 5)):
            if any(abs(a - b) > 2 for a, b in zip(shot[y][x][:3], (0x20, 0x80, 0xC0))):
                fail("wide.png: the page's picture shows %r at (%d, %d), not the picture" % (shot[y][x], x, y))
        print("wide.png drawn at 160 x 50, centred: %s" % preview)
        want = ["row 0 pics|0 B", "row 1 old|0 B", "row 2 wide.png|%s" % size_text(len(wide))]
        for line in want:
            if line not in rows:
                fail("no %r among %r" % (line, rows))
        if any(" sounds|" in r or " loop-" in r for r in rows):
            fail("directories without pictures listed: %r" % rows)
        print("nested rows: %r" % want)
        for name in hostile:
            _, _, preview = page(1, name)
            if preview != "preview No preview":
                fail("%s: %r" % (name, preview))
            print("%s: %s" % (name, preview))
        _, _, preview = page(1, "linked.svg")
        if listener.connections:
            fail("the SVG's link reached the listener")
        print("linked.svg: %s, the listener unreached" % preview)

        fixtures = {"dingbats.otf": FONT, "fake.ttf": None}
        for name, path in fixtures.items():
            data = open(path, "rb").read() if path else b"\0\1\0\0 not really a font"
            local = os.path.join(work, name)
            with open(local, "wb") as f:
                f.write(data)
            add(name, 12, data)
        for name in fixtures:
            _, _, preview = page(12, name)
            font = is_font(os.path.join(work, name))
            if font != preview.startswith("preview font 8 The quick brown fox"):
                fail("%s: fc-scan says font %r, the page %r" % (name, font, preview))
            print("%s: fc-scan font %r, %s" % (name, font, preview[:40]))
    finally:
        server.stop()
    print("files page: OK")


def size_text(n):
    return "%u B" % n if n < 1024 else "%u.%u kB" % (n // 1024, (n % 1024) * 10 // 1024)


if __name__ == "__main__":
    main()
