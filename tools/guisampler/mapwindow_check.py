#!/usr/bin/env python3
"""Outside check of the sampler's map window page under Xvfb against the test server.

xdotool drags srv-3's node by (40, 30): the server receives one SETOBJ of its element and holds
itemX 360, itemY 330. A wheel notch up over the map prints "zoom 200"; a middle-button drag then
changes the traced origin and the overview's marker.

A second run with --discover on a map that reports its scans (the discovery's scan the only one
running): the scan status bar shows below the map, as wide as it; "F" typed on the map adds the
find bar above it, both shown; "F" again takes the find bar away and leaves the status bar where
it was. "F" once more shows both again; the scan's end (the server's scan moved to 100) takes the
status bar away and leaves the find bar, which moves down into the status bar's place; xwd's
picture of the window then shows the find bar there as it showed it before.

usage: mapwindow_check.py GUISAMPLER TESTPEER_DIR WORKDIR
"""
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from samplercheck import BOUND  # noqa: E402
from samplercheck import Sampler, TestServer, fail, grab, missing_tools, start_xvfb, x11_env  # noqa: E402

SRV3 = 1309
MAP = 1040
DISCOVER_INFOS = 11


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        sys.exit(2)
    sampler, peer_dir, work = sys.argv[1:]
    if missing_tools("Xvfb", "xdotool", "xwd"):
        return
    os.makedirs(work, exist_ok=True)
    server = TestServer(peer_dir, work)
    control = server.control
    xserver, display = start_xvfb()
    if not xserver:
        server.stop()
        fail("Xvfb did not start")
    env = dict(x11_env(display), ZORV_MODE="plain", ZORV_USER="admin", ZORV_PASSWORD="secret")
    run = Sampler(sampler, "mapwindow", env, ["--display", "x11", "--trace", "--server",
                                              "127.0.0.1:%d" % server.port])
    try:
        canvas = [int(v) for v in run.wait_match(r"rect canvas (-?\d+) (-?\d+) (-?\d+) (-?\d+)").groups()]
        node = run.wait_match(r"node %d (-?\d+) (-?\d+)" % SRV3)
        x, y = canvas[0] + int(node.group(1)), canvas[1] + int(node.group(2))
        run.wait_for("window zorv sampler")
        frame = run.frame()
        run.xdotool("windowfocus", "--sync", frame)
        time.sleep(0.3)
        mark = control({"op": "edits", "since": 0})["next"]
        run.xdotool("mousemove", "--window", frame, x, y)
        time.sleep(0.2)
        run.xdotool("mousedown", "1")
        for step in range(1, 5):
            run.xdotool("mousemove", "--window", frame, x + 10 * step, y + 30 * step // 4)
            time.sleep(0.1)
        run.xdotool("mouseup", "1")
        run.wait_match(r"node %d (-?\d+) (-?\d+)" % SRV3)
        deadline = time.monotonic() + BOUND
        while True:
            edits = control({"op": "edits", "since": mark})["edits"]
            if edits or time.monotonic() > deadline:
                break
            time.sleep(0.05)
        kinds = [(e["cmd"], e["id"]) for e in edits]
        if kinds != [("SETOBJ", SRV3)]:
            fail("the drag sent %r" % kinds)
        fields = control({"op": "get", "id": SRV3})["object"]["fields"]
        if (fields.get("itemX"), fields.get("itemY")) != (360, 330):
            fail("srv-3's element is at %r, %r" % (fields.get("itemX"), fields.get("itemY")))
        print("x11: dragging srv-3 by (40, 30) sent one SETOBJ; the server holds (360, 330)")

        run.xdotool("mousemove", "--window", frame, canvas[0] + 400, canvas[1] + 300)
        time.sleep(0.2)
        run.xdotool("click", "4")
        run.wait_for("zoom 200")
        print("x11: a wheel notch up printed zoom 200")

        seen = len(run.seen)
        run.xdotool("mousedown", "2")
        for step in range(1, 5):
            run.xdotool("mousemove", "--window", frame, canvas[0] + 400 - 40 * step, canvas[1] + 300 - 30 * step)
            time.sleep(0.1)
        run.xdotool("mouseup", "2")
        run.wait_match(r"origin (\d+) (\d+)")
        deadline = time.monotonic() + BOUND
        while not any(line.startswith("marker") for line in run.seen[seen:]):
            if run.next_line(deadline) is None:
                fail("no marker line after the middle drag; seen %r" % run.seen[seen:])
        origin = [line for line in run.seen[seen:] if line.startswith("origin")][-1]
        if origin == "origin 0 0":
            fail("the middle drag left the origin at 0 0")
        print("x11: a middle-button drag moved the origin (%s) and the overview's marker" % origin)
        run.close()

        bars_together(sampler, server, env, work)
    finally:
        run.close()
        xserver.kill()
        server.stop()


BARS = r"bars canvas (\d+ \d+ \d+ \d+) find (none|\d+ \d+ \d+ \d+) status (none|\d+ \d+ \d+ \d+)"


def place(text):
    return None if text == "none" else [int(v) for v in text.split()]


def similar(a, b):
    """The share of equal pixels of two pictures of one size."""
    pixels = [p == q for row_a, row_b in zip(a, b) for p, q in zip(row_a, row_b)]
    return sum(pixels) / max(1, len(pixels))


def bars_together(sampler, server, env, work):
    control = server.control
    configs = control({"op": "list", "list": 3})["ids"]
    if not configs:
        fail("no server configuration")
    # The sample's own automatic scan entry of the map stands at "scanning" and never ends: the
    # status bar lists every running scan of the map, so with it the bar rightly stayed after the
    # discovery's scan had ended. The sample's entries stand still; the discovery's scan is the
    # only one.
    requests = [{"op": "set", "id": entry, "fields": {"fields": {"scanning": False}}}
                for entry in control({"op": "list", "list": DISCOVER_INFOS})["ids"]]
    requests += [{"op": "set", "id": configs[0],
                  "fields": {"fields": {"localAddrs": ["192.168.1.7", "255.255.255.0"]}}},
                 {"op": "set", "id": MAP, "fields": {"fields": {"reportScanning": True}}}]
    for request in requests:
        if not control(request).get("ok"):
            fail("the server refused %r" % request)
    run = Sampler(sampler, "mapwindow", env, ["--display", "x11", "--trace", "--discover", "--server",
                                              "127.0.0.1:%d" % server.port])
    try:
        def wait_bars(find, status):
            """Reads bars lines until one shows the find bar and the status bar as asked."""
            while True:
                m = run.wait_match(BARS)
                canvas, f, b = place(m.group(1)), place(m.group(2)), place(m.group(3))
                if (f is not None) == find and (b is not None) == status:
                    return canvas, f, b

        run.wait_for("discover sent")
        canvas, _, status = wait_bars(False, True)
        above_status = canvas[3]
        if status[2] - status[0] < canvas[2] - canvas[0]:
            fail("the status bar %r is narrower than the map %r" % (status, canvas))
        if "window zorv sampler" not in run.seen:
            run.wait_for("window zorv sampler")
        frame = run.frame()
        run.xdotool("windowfocus", "--sync", frame)
        time.sleep(0.3)

        def find_key(canvas):
            """"F" typed on the map; a click on empty map first gives the canvas the keys."""
            run.xdotool("mousemove", "--window", frame, canvas[2] - 20, canvas[3] - 20)
            run.xdotool("click", "1")
            time.sleep(0.2)
            run.xdotool("key", "f")

        find_key(canvas)
        canvas, find, status = wait_bars(True, True)
        if not (canvas[3] <= find[1] < find[3] <= status[1] < status[3]):
            fail("canvas %r, find bar %r, status bar %r are not stacked in that order" % (canvas, find, status))
        if find[2] <= find[0] or status[2] - status[0] < canvas[2] - canvas[0]:
            fail("the find bar %r or the status bar %r has no width" % (find, status))
        print("x11: the find bar and the scan status bar show together, the find bar above")
        find_key(canvas)
        canvas, find, left = wait_bars(False, True)
        if left != status:
            fail("the status bar moved from %r to %r when the find bar went" % (status, left))
        if canvas[3] != above_status:
            fail("the map %r did not take the find bar's room back (to %d)" % (canvas, above_status))
        print("x11: \"F\" again took the find bar away; the status bar stayed where it was")
        find_key(canvas)
        canvas, find, status = wait_bars(True, True)
        # The find bar as the X server shows it, once painted: more than the map's plain ground.
        shown_find, deadline = [], time.monotonic() + BOUND
        while len(set(p for row in shown_find for p in row)) < 3:
            if time.monotonic() > deadline:
                fail("the find bar at %r was not painted" % (find,))
            shown_find = grab(env, frame, find, os.path.join(work, "find.png"))
        if control({"op": "scan", "progress": 100})["moved"] < 1:
            fail("no scan of the discovery ran")
        canvas, left, _ = wait_bars(True, False)
        if left[3] != status[3] or not canvas[3] <= left[1]:
            fail("the find bar %r did not take the status bar's place below the map %r (the status bar ended at %d)"
                 % (left, canvas, status[3]))
        # On the screen the find bar now shows where it was laid out, the status bar's rows included.
        deadline = time.monotonic() + BOUND
        while similar(grab(env, frame, left, os.path.join(work, "find-after.png")), shown_find) < 0.97:
            if time.monotonic() > deadline:
                fail("the screen does not show the find bar at %r after the scan's end" % (left,))
        print("x11: the scan's end took the status bar away; the find bar stayed, now at the bottom")
    finally:
        run.close()


if __name__ == "__main__":
    main()
