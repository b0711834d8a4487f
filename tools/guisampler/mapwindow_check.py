#!/usr/bin/env python3
"""Outside check of the sampler's map window page under Xvfb against the test server.

xdotool drags srv-3's node by (40, 30): the server receives one SETOBJ of its element and holds
itemX 360, itemY 330. A wheel notch up over the map prints "zoom 200"; a middle-button drag then
changes the traced origin and the overview's marker.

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
    finally:
        run.close()
        xserver.kill()
        server.stop()


if __name__ == "__main__":
    main()
