#!/usr/bin/env python3
"""Outside check of the sampler's list panel page under a private Xvfb against the test server.

The page lists the server's devices in a list panel with the default actions, sorted by name.
xdotool double clicks the row of "srv-3": the page opens its
settings window, "window srv-3 - Device". Ctrl+A and a new name typed into its first row, then
Enter, send the change ("sent set <id>"); the server holds the new name, read through the control
channel. In the list, R alone on a selected row sends nothing: the Ctrl+C after it is the only
edit the server's journal shows, a copy. Ctrl+V then asks first: the question window "Confirm
Paste" appears while the server still holds as many devices as before, and its "Yes" (Enter)
adds exactly one device, a copy of the copied one. Ctrl+F4 on the sampler's frame ends the run.

usage: listpanel_check.py GUISAMPLER TESTPEER_DIR WORKDIR
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from samplercheck import BOUND  # noqa: E402
from samplercheck import Sampler, TestServer, fail, find_window, missing_tools, start_xvfb, stop_xvfb, x11_env  # noqa: E402

HEADER = 17  # the table's header row
ROW = 15     # each row's height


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
    run = Sampler(sampler, "listpanel", env, ["--display", "x11", "--trace", "--server",
                                              "127.0.0.1:%d" % server.port,
                                              "--views", os.path.join(work, "listpanel.viw")])
    try:
        ids = control({"op": "list", "list": 15})["ids"]
        names = {i: control({"op": "get", "id": i})["object"]["name"] for i in ids}
        srv3 = next((i for i in ids if names[i] == "srv-3"), None)
        if srv3 is None:
            fail("the store has no srv-3")
        run.wait_for("window zorv sampler")
        table = [int(v) for v in run.wait_match(r"rect table (-?\d+) (-?\d+) (-?\d+) (-?\d+)").groups()]
        frame = run.frame()
        run.xdotool("windowfocus", "--sync", frame)
        time.sleep(0.3)

        shown = sorted(ids, key=lambda i: names[i])

        def row_point(device):
            return table[0] + 60, table[1] + HEADER + shown.index(device) * ROW + ROW // 2

        x, y = row_point(srv3)
        run.xdotool("mousemove", "--window", frame, x, y)
        time.sleep(0.2)
        run.xdotool("click", "--repeat", "2", "--delay", "80", "1")
        run.wait_for("window srv-3 - Device")
        print("x11: a double click on srv-3 opened \"srv-3 - Device\"")

        settings = find_window(env, "srv-3 - Device")
        run.xdotool("windowfocus", "--sync", settings)
        time.sleep(0.3)
        run.xdotool("key", "ctrl+a")
        run.xdotool("type", "--delay", "30", "srv-3b")
        run.xdotool("key", "Return")
        run.wait_for("sent set %d" % srv3)
        control({"op": "wait", "contains": "srv-3b", "direction": "in"})
        got = control({"op": "get", "id": srv3})["object"]["name"]
        if got != "srv-3b":
            fail("the server holds %r for srv-3" % got)
        print("x11: a new name and Enter changed it on the server to %r" % got)

        mark = control({"op": "edits", "since": 0})["next"]
        count = len(control({"op": "list", "list": 15})["ids"])
        other = next(i for i in ids if i != srv3)
        run.xdotool("windowfocus", "--sync", frame)
        time.sleep(0.3)
        x, y = row_point(other)
        run.xdotool("mousemove", "--window", frame, x, y)
        time.sleep(0.2)
        run.xdotool("click", "1")
        time.sleep(0.7)
        run.xdotool("key", "r")
        run.xdotool("key", "ctrl+c")
        run.wait_for("sent copy %d" % other)
        # Keys reach the page in order: a removal by R would stand before the copy.
        deadline = time.monotonic() + BOUND
        while True:
            kinds = [(e["cmd"], e["id"]) for e in control({"op": "edits", "since": mark})["edits"]]
            if kinds == [("COPY", other)] or time.monotonic() > deadline:
                break
            time.sleep(0.05)
        if kinds != [("COPY", other)]:
            fail("R then Ctrl+C sent %r" % kinds)
        if "sent remove %d" % other in run.seen or other not in control({"op": "list", "list": 15})["ids"]:
            fail("R alone removed %d" % other)
        print("x11: R alone removed nothing; Ctrl+C copied %d" % other)

        run.xdotool("key", "ctrl+v")
        question = find_window(env, "Confirm Paste")
        if len(control({"op": "list", "list": 15})["ids"]) != count:
            fail("something was added before the question was answered")
        run.xdotool("windowfocus", "--sync", question)
        time.sleep(0.3)
        run.xdotool("key", "Return")
        run.wait_for("sent paste -")
        deadline = time.monotonic() + BOUND
        while True:
            now = control({"op": "list", "list": 15})["ids"]
            if len(now) == count + 1:
                break
            if time.monotonic() > deadline:
                fail("the paste added %d devices" % (len(now) - count))
            time.sleep(0.05)
        added = [i for i in now if i not in ids]
        if len(added) != 1 or control({"op": "get", "id": added[0]})["object"]["name"] != names[other]:
            fail("the paste added %r" % added)
        print("x11: Ctrl+V asked first, then added one device, a copy of %r" % names[other])

        run.xdotool("windowfocus", "--sync", frame)
        run.xdotool("key", "ctrl+F4")
        run.finish()
    finally:
        run.close()
        stop_xvfb(xserver)
        server.stop()


if __name__ == "__main__":
    main()
