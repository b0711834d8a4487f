#!/usr/bin/env python3
"""Outside check of the sampler's panel page under a private Xvfb against the test server.

The page opens the server's login panel in a window of its own whose canvas is 600x400; its one
leaf offers "Split Horizontaly" (button 4). xdotool clicks that button where the page printed it;
the page prints "sent panel 1 <leaf>", the server then holds a split in the leaf's place (read
through the control channel: a split element, left and right, share 50000, the leaf first), and
the page's next layout prints two leaves, the old one at 0 0 299 400 and the new one from 302, as
a 600-pixel split at half gives. Ctrl+F4 on the sampler's frame ends the run.

usage: panel_check.py GUISAMPLER TESTPEER_DIR WORKDIR
"""
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from samplercheck import BOUND  # noqa: E402
from samplercheck import Sampler, TestServer, fail, find_window, missing_tools, start_xvfb, stop_xvfb, x11_env  # noqa: E402


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        sys.exit(2)
    sampler, peer_dir, work = sys.argv[1:]
    if missing_tools("Xvfb", "xdotool"):
        return
    os.makedirs(work, exist_ok=True)
    server = TestServer(peer_dir, work)
    xserver, display = start_xvfb()
    if not xserver:
        server.stop()
        fail("Xvfb did not start")
    env = dict(x11_env(display), ZORV_MODE="plain", ZORV_USER="admin", ZORV_PASSWORD="secret")
    run = Sampler(sampler, "panel", env, ["--display", "x11", "--trace", "--server", "127.0.0.1:%d" % server.port,
                                          "--views", os.path.join(work, "panel.viw")])
    try:
        panel = server.control({"op": "list", "list": 59})["ids"][0]
        top = server.control({"op": "get", "id": panel})["object"]["fields"]["topElementID"]
        title = run.wait_match(r"window (.+)").group(1)
        canvas = [int(v) for v in run.wait_match(r"client canvas (-?\d+) (-?\d+) (-?\d+) (-?\d+)").groups()]
        if canvas[2] - canvas[0] != 600 or canvas[3] - canvas[1] != 400:
            fail("the canvas is not 600x400: %r" % canvas)
        button = [int(v) for v in run.wait_match(r"button %d 4 (-?\d+) (-?\d+) (-?\d+) (-?\d+)" % top).groups()]
        window = find_window(env, title)
        run.xdotool("windowfocus", "--sync", window)
        time.sleep(0.3)
        x = canvas[0] + (button[0] + button[2]) // 2
        y = canvas[1] + (button[1] + button[3]) // 2
        run.xdotool("mousemove", "--window", window, x, y)
        time.sleep(0.2)
        run.xdotool("click", "1")
        run.wait_for("sent panel 1 %d" % top)
        print("x11: \"Split Horizontaly\" on leaf %d sent panel command 1" % top)

        deadline = time.monotonic() + BOUND
        while True:
            split = server.control({"op": "get", "id": panel})["object"]["fields"]["topElementID"]
            if split != top:
                break
            if time.monotonic() > deadline:
                fail("the server holds no split")
            time.sleep(0.05)
        fields = server.control({"op": "get", "id": split})["object"]["fields"]
        if not fields.get("split") or fields.get("splitType", 0) != 0 or fields.get("splitShare") != 50000 \
                or fields.get("firstID") != top:
            fail("the server's new top element %d is %r" % (split, fields))
        new = fields["secondID"]
        print("x11: the server holds split %d of leaf %d and new leaf %d" % (split, top, new))
        run.wait_match(r"leaf %d 0 0 299 400 .*" % top)
        run.wait_match(r"leaf %d 302 0 600 400 .*" % new)
        print("x11: the page shows leaf %d at 0-299 and leaf %d from 302" % (top, new))

        frame = run.frame()
        run.xdotool("windowfocus", "--sync", frame)
        run.xdotool("key", "ctrl+F4")
        run.finish()
    finally:
        run.close()
        stop_xvfb(xserver)
        server.stop()


if __name__ == "__main__":
    main()
