#!/usr/bin/env python3
"""Outside check of the sampler's map page against the test server's sample map.

The page runs on the headless display with --hit 320,300 and --hit 990,590 and --export. It must
print one "item" line per drawable (23 nodes and 20 links, element ids as the server's control
channel lists them), "hit" srv-3's element at (320, 300) and "none" at (990, 590), and export
map.png and map.pdf. In the page's own PNG, in map.png and in map.pdf rasterised by pdftoppm at
72 dpi (1000 x 600 pixels), the middle of every node's bounds holds the node's fill, not the
white background.

usage: map_check.py GUISAMPLER TESTPEER_DIR WORKDIR
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from samplercheck import TestServer, fail, missing_tools, read_png, run_headless  # noqa: E402

ITEM = re.compile(r"item (\S+) (node|link|dependency) (-?\d+) (-?\d+) (-?\d+) (-?\d+)")


def check_fills(path, nodes, what):
    width, height, rows = read_png(path)
    if (width, height) != (1000, 600):
        fail("%s is %dx%d, not 1000x600" % (what, width, height))
    for elem, (left, top, right, bottom) in nodes.items():
        x, y = (left + right) // 2, (top + bottom) // 2
        if rows[y][x] == (255, 255, 255):
            fail("%s: node %s shows the background at (%d, %d)" % (what, elem, x, y))


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        sys.exit(2)
    sampler, peer_dir, work = sys.argv[1:]
    if missing_tools("pdftoppm"):
        return
    os.makedirs(work, exist_ok=True)
    for name in ("page.png", "map.png", "map.pdf", "pdf-1.png", "pdf.png"):
        if os.path.exists(os.path.join(work, name)):
            os.remove(os.path.join(work, name))
    peer = TestServer(peer_dir, work)
    try:
        os.environ["ZORV_MODE"] = "plain"
        os.environ["ZORV_PASSWORD"] = "secret"
        lines = run_headless(sampler, "map", ["--server", "127.0.0.1:%d" % peer.port, "--hit", "320,300",
                                              "--hit", "990,590", "--export", work, "--png",
                                              os.path.join(work, "page.png")])
        srv3 = peer.control({"op": "get", "id": 1309})["object"]
    finally:
        peer.stop()
    items = [ITEM.fullmatch(line) for line in lines if line.startswith("item ")]
    if len(items) != 43 or not all(items):
        fail("%d item lines, not 43: %r" % (len(items), lines[:50]))
    kinds = [m.group(2) for m in items]
    if kinds.count("node") != 23 or kinds.count("link") != 20:
        fail("%d nodes and %d links, not 23 and 20" % (kinds.count("node"), kinds.count("link")))
    if srv3.get("name") != "e-srv-3":
        fail("element 1309 is %r, not srv-3's" % srv3)
    hits = [line for line in lines if line.startswith("hit ")]
    if hits != ["hit 1309", "hit none"]:
        fail("hits %r, not srv-3's element 1309 and none" % hits)
    exports = [line for line in lines if line.startswith("export ")]
    if exports != ["export 3 %s/map.png" % work, "export 4 %s/map.pdf" % work]:
        fail("exports %r" % exports)
    nodes = {m.group(1): tuple(int(v) for v in m.groups()[2:]) for m in items if m.group(2) == "node"}
    check_fills(os.path.join(work, "page.png"), nodes, "the page")
    check_fills(os.path.join(work, "map.png"), nodes, "map.png")
    subprocess.run(["pdftoppm", "-r", "72", "-png", "-singlefile", os.path.join(work, "map.pdf"),
                    os.path.join(work, "pdf")], check=True)
    check_fills(os.path.join(work, "pdf.png"), nodes, "map.pdf")
    print("map page: 43 items, hits and fills in PNG and PDF ok")


if __name__ == "__main__":
    main()
