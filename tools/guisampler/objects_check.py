#!/usr/bin/env python3
"""Outside check of the sampler's objects page under a private Xvfb against the test server.

The device ids and names come from the server's store through its control channel. xdotool types
F in the table, "srv-3" and Enter into the find bar: the page must print "status 0" and select
srv-3 ("selected <its id>"). A right click on that row and the first item of its menu ("Device
Settings", chosen with Down and Return) must print "opened Device <its id>". A click on "Export
CSV" writes the --csv file, which Python's csv module must read as a header ("Name", "Address",
"Type") and one row per device, in the order the table shows them (by name). Ctrl+F4 closes the
frame.

usage: objects_check.py GUISAMPLER TESTPEER_DIR WORKDIR
"""
import csv
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from samplercheck import BOUND  # noqa: E402
from samplercheck import Sampler, TestServer, fail, missing_tools, start_xvfb, stop_xvfb, x11_env  # noqa: E402

RECT = re.compile(r"rect (.+) (-?\d+) (-?\d+) (-?\d+) (-?\d+)")
HEADER = 17
ROW = 15


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        sys.exit(2)
    sampler, peer_dir, work = sys.argv[1:]
    if missing_tools("Xvfb", "xdotool"):
        return
    os.makedirs(work, exist_ok=True)
    out_csv = os.path.join(work, "devices.csv")
    if os.path.exists(out_csv):
        os.remove(out_csv)
    peer = TestServer(peer_dir, work)
    xvfb, display = start_xvfb()
    if not xvfb:
        peer.stop()
        fail("Xvfb did not start")
    env = dict(x11_env(display), ZORV_MODE="plain", ZORV_USER="admin", ZORV_PASSWORD="secret")
    run = None
    try:
        devices = [peer.control({"op": "get", "id": i})["object"]
                   for i in peer.control({"op": "list", "list": 15})["ids"]]
        by_name = {d["name"]: d["id"] for d in devices}
        if "srv-3" not in by_name:
            fail("the store has no srv-3: %r" % sorted(by_name))
        target = by_name["srv-3"]
        shown = sorted(by_name)
        run = Sampler(sampler, "objects", env,
                      ["--display", "x11", "--trace", "--server", "127.0.0.1:%d" % peer.port, "--csv", out_csv,
                       "--views", os.path.join(work, "objects.viw")])
        rects = {}
        while "table" not in rects or "Export CSV" not in rects:
            m = RECT.fullmatch(run.wait_match(r"rect .*").group(0))
            rects[m.group(1)] = tuple(int(v) for v in m.groups()[1:])
        left, top = rects["table"][0], rects["table"][1]
        window = run.frame()
        run.xdotool("windowfocus", "--sync", window)
        time.sleep(0.3)

        def click(x, y, button="1"):
            run.xdotool("mousemove", "--window", window, str(x), str(y))
            time.sleep(0.1)
            run.xdotool("click", button)
            time.sleep(0.7)

        # A click on the first row gives the table the focus; F opens the find bar.
        click(left + 40, top + HEADER + ROW // 2)
        run.wait_for("selected %d" % by_name[shown[0]])
        run.xdotool("key", "f")
        time.sleep(0.5)
        run.xdotool("type", "--delay", "50", "srv-3")
        run.xdotool("key", "Return")
        run.wait_for("status 0")
        run.wait_for("selected %d" % target)
        print("x11: F, srv-3 and Enter selected device %d" % target)

        row = shown.index("srv-3")
        click(left + 40, top + HEADER + row * ROW + ROW // 2, button="3")
        run.xdotool("key", "Down")
        run.xdotool("key", "Return")
        run.wait_for("opened Device %d" % target)
        print("x11: Device Settings opened device %d" % target)

        run.xdotool("windowfocus", "--sync", window)
        l, t, r, b = rects["Export CSV"]
        click((l + r) // 2, (t + b) // 2)
        deadline = time.monotonic() + BOUND
        while not os.path.exists(out_csv) and time.monotonic() < deadline:
            time.sleep(0.1)
        if not os.path.exists(out_csv):
            fail("no %s after Export CSV; seen %r" % (out_csv, run.seen[-20:]))
        with open(out_csv, newline="", encoding="utf-8") as f:
            rows = list(csv.reader(f, strict=True))
        if rows[0] != ["Name", "Address", "Type"]:
            fail("header %r" % rows[0])
        names = [r[0] for r in rows[1:]]
        if names != shown:
            fail("rows %r, the table shows %r" % (names, shown))
        print("x11: Export CSV wrote %d devices in the displayed order" % len(names))
        run.xdotool("windowfocus", "--sync", window)
        run.xdotool("key", "ctrl+F4")
        run.finish()
        print("PASS")
    finally:
        if run:
            run.close()
        stop_xvfb(xvfb)
        peer.stop()


if __name__ == "__main__":
    main()
