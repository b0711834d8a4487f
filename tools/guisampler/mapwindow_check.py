#!/usr/bin/env python3
"""Outside check of the sampler's map window page under Xvfb against the test server.

xdotool drags srv-3's node by (40, 30): the server receives one SETOBJ of its element and holds
itemX 360, itemY 330. A wheel notch up over the map prints "zoom 200"; a middle-button drag then
changes the traced origin and the overview's marker.

A second run with --discover on a map that reports its scans: the scan status bar shows below
the map, as wide as it; "F" typed on the map adds the find bar above it, both shown; "F" again
takes the find bar away and leaves the status bar where it was. (The status bar going alone at
the scan's end is the client tests' MapDiscoveryTest.)

usage: mapwindow_check.py GUISAMPLER TESTPEER_DIR WORKDIR
"""
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from samplercheck import Sampler, TestServer, fail, missing_tools, start_xvfb, x11_env  # noqa: E402

SRV3 = 1309


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        sys.exit(2)
    sampler, peer_dir, work = sys.argv[1:]
    if missing_tools("Xvfb", "xdotool"):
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
        canvas = [int(v) for v in run.wait_match(r"rect canvas (-?\d+) (-?\d+) (-?\d+) (-?\d+)", seconds=60).groups()]
        node = run.wait_match(r"node %d (-?\d+) (-?\d+)" % SRV3)
        x, y = canvas[0] + int(node.group(1)), canvas[1] + int(node.group(2))
        run.wait_for("window zorv sampler", seconds=60)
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
        deadline = time.monotonic() + 20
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
        deadline = time.monotonic() + 10
        while not any(line.startswith("marker") for line in run.seen[seen:]):
            if run.next_line(deadline) is None:
                fail("no marker line after the middle drag; seen %r" % run.seen[seen:])
        origin = [line for line in run.seen[seen:] if line.startswith("origin")][-1]
        if origin == "origin 0 0":
            fail("the middle drag left the origin at 0 0")
        print("x11: a middle-button drag moved the origin (%s) and the overview's marker" % origin)
        run.close()

        bars_together(sampler, server, env)
    finally:
        run.close()
        xserver.kill()
        server.stop()


BARS = r"bars canvas (\d+ \d+ \d+ \d+) find (none|\d+ \d+ \d+ \d+) status (none|\d+ \d+ \d+ \d+)"


def place(text):
    return None if text == "none" else [int(v) for v in text.split()]


def bars_together(sampler, server, env):
    control = server.control
    configs = control({"op": "list", "list": 3})["ids"]
    if not configs:
        fail("no server configuration")
    for request in ({"op": "set", "id": configs[0],
                     "fields": {"fields": {"localAddrs": ["192.168.1.7", "255.255.255.0"]}}},
                    {"op": "set", "id": 1040, "fields": {"fields": {"reportScanning": True}}}):
        if not control(request).get("ok"):
            fail("the server refused %r" % request)
    run = Sampler(sampler, "mapwindow", env, ["--display", "x11", "--trace", "--discover", "--server",
                                              "127.0.0.1:%d" % server.port])
    try:
        def wait_bars(find, status):
            """Reads bars lines until one shows the find bar and the status bar as asked."""
            while True:
                m = run.wait_match(BARS, seconds=30)
                canvas, f, b = place(m.group(1)), place(m.group(2)), place(m.group(3))
                if (f is not None) == find and (b is not None) == status:
                    return canvas, f, b

        run.wait_for("discover sent", seconds=60)
        canvas, _, status = wait_bars(False, True)
        above_status = canvas[3]
        if status[2] - status[0] < canvas[2] - canvas[0]:
            fail("the status bar %r is narrower than the map %r" % (status, canvas))
        if "window zorv sampler" not in run.seen:
            run.wait_for("window zorv sampler", seconds=60)
        frame = run.frame()
        run.xdotool("windowfocus", "--sync", frame)
        time.sleep(0.3)
        # A click on empty map gives the canvas the keys.
        run.xdotool("mousemove", "--window", frame, canvas[2] - 20, canvas[3] - 20)
        run.xdotool("click", "1")
        time.sleep(0.2)
        run.xdotool("key", "f")
        canvas, find, status = wait_bars(True, True)
        if not (canvas[3] <= find[1] < find[3] <= status[1] < status[3]):
            fail("canvas %r, find bar %r, status bar %r are not stacked in that order" % (canvas, find, status))
        if find[2] <= find[0] or status[2] - status[0] < canvas[2] - canvas[0]:
            fail("the find bar %r or the status bar %r has no width" % (find, status))
        print("x11: the find bar and the scan status bar show together, the find bar above")
        run.xdotool("mousemove", "--window", frame, canvas[2] - 20, canvas[3] - 20)
        run.xdotool("click", "1")
        time.sleep(0.2)
        run.xdotool("key", "f")
        canvas, find, left = wait_bars(False, True)
        if left != status:
            fail("the status bar moved from %r to %r when the find bar went" % (status, left))
        if canvas[3] != above_status:
            fail("the map %r did not take the find bar's room back (to %d)" % (canvas, above_status))
        print("x11: \"F\" again took the find bar away; the status bar stayed where it was")
    finally:
        run.close()


if __name__ == "__main__":
    main()
